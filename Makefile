# Vantu Folian: build, test and run. Every target installs what is missing first.
BUILD       := build
WASM_BUILD  := $(BUILD)/wasm
FUZZ_BUILD  := $(BUILD)/fuzz
FUZZ_SECONDS ?= 60
PORT        ?= 5178

.PHONY: all deps build wasm web test test-native test-web run bench fuzz lint package clean

all: build web

deps:
	@tools/deps

# The desktop host compiles in the built front end, so the native build needs it first.
build: deps web
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD)

wasm: deps
	@cmake -S . -B $(WASM_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/wasm32-wasi.cmake >/dev/null
	@cmake --build $(WASM_BUILD)
	@mkdir -p web/src/core/generated
	@cmp -s $(WASM_BUILD)/bin/folian_core.wasm web/src/core/generated/folian_core.wasm || \
	  cp $(WASM_BUILD)/bin/folian_core.wasm web/src/core/generated/folian_core.wasm

# Builds the front end only when one of its inputs is newer than web/dist, so
# that the host (which embeds web/dist) is not rebuilt for nothing.
WEB_INPUTS := web/src web/public web/index.html web/package.json web/package-lock.json \
  web/vite.config.ts web/tsconfig.json web/tsconfig.app.json web/tsconfig.node.json
web: wasm
	@if [ -f web/dist/index.html ] && [ -z "$$(find $(WEB_INPUTS) -newer web/dist/index.html -print -quit)" ]; then \
	  echo "web/dist is up to date"; \
	else \
	  cd web && npm run --silent build; \
	fi

lint: deps
	@cd web && npm run --silent lint

test-native: build
	@ctest --test-dir $(BUILD) --output-on-failure -j2

test-web: web
	@cd web && npm run --silent lint && npm test && npm run --silent e2e

test: test-native test-web

# The desktop app when there is a display; otherwise the built front end on 127.0.0.1.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ] && [ -x $(BUILD)/bin/vantu-folian ]; then \
	  exec $(BUILD)/bin/vantu-folian; \
	else \
	  exec node tools/serve.mjs --root web/dist --port $(PORT); \
	fi

# The Debian package, built by CPack from the same build: build/package/vantu-folian_<version>_<arch>.deb
package: build
	@cmake --build $(BUILD) --target package

# Every benchmark, then a table of every goal they recorded; fails when one is missed.
BENCH_GOALS := $(CURDIR)/$(BUILD)/bench-goals.tsv
bench: build web
	@rm -f $(BENCH_GOALS)
	@for b in $(BUILD)/bin/folian_bench_*; do echo "== $$b"; FOLIAN_BENCH_GOALS=$(BENCH_GOALS) $$b || exit 1; done
	@cd web && FOLIAN_BENCH_GOALS=$(BENCH_GOALS) npm run --silent bench
	@node tools/bench_summary.mjs $(BENCH_GOALS)

fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DFOLIAN_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD)
	@for f in $(FUZZ_BUILD)/bin/fuzz_*; do \
	  name=$${f##*/fuzz_}; echo "== fuzz_$$name for $(FUZZ_SECONDS) s"; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$name core/fuzz/seeds/$$name; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -artifact_prefix=$(FUZZ_BUILD)/ \
	    $(FUZZ_BUILD)/corpus/$$name core/fuzz/seeds/$$name || exit 1; \
	done
	@echo "== fuzz_api, a fresh session per input (one request a line) for $(FUZZ_SECONDS) s"
	@mkdir -p $(FUZZ_BUILD)/corpus/api_fresh
	@FOLIAN_FUZZ_FRESH_SESSION=1 $(FUZZ_BUILD)/bin/fuzz_api -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
	  -artifact_prefix=$(FUZZ_BUILD)/fresh- $(FUZZ_BUILD)/corpus/api_fresh core/fuzz/seeds/api

clean:
	rm -rf $(BUILD) web/dist web/src/core/generated
