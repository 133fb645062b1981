// Small persistent containers for the vault state: updates return a new
// container that shares everything untouched with the old one, and no
// container is ever changed after it was built.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace folian::records {

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// What a caller of PersistentMap::find may keep beside a key it looks up
// again and again: the base table the key was found in (held weakly, so a
// later table can never be mistaken for it) and where the value stood there.
struct MapHint {
  std::weak_ptr<const void> base;
  const void* value = nullptr;
};

// A map from text keys to values: a shared base table plus a small overlay of
// later changes (a value, or a tombstone). The overlay is folded into a new
// base once it grows past a fraction of the base, so lookups stay O(1) on
// average and an update copies O(√n)-ish rather than the whole table.
template <typename V>
class PersistentMap {
 public:
  using Base = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;
  using Overlay = std::map<std::string, std::optional<V>, std::less<>>;

  PersistentMap() : base_(std::make_shared<const Base>()), overlay_(std::make_shared<const Overlay>()) {}
  explicit PersistentMap(Base base)
      : base_(std::make_shared<const Base>(std::move(base))),
        overlay_(std::make_shared<const Overlay>()),
        size_(base_->size()) {}

  const V* find(std::string_view key) const {
    auto o = overlay_->find(key);
    if (o != overlay_->end()) return o->second ? &*o->second : nullptr;
    auto b = base_->find(key);
    return b == base_->end() ? nullptr : &b->second;
  }
  std::size_t size() const { return size_; }

  // find(key), skipping the base table's lookup while `hint` still names the
  // current base table.
  const V* find(std::string_view key, MapHint& hint) const {
    if (!overlay_->empty()) {
      auto o = overlay_->find(key);
      if (o != overlay_->end()) return o->second ? &*o->second : nullptr;
    }
    if (hint.base.owner_before(base_) || base_.owner_before(hint.base) || hint.base.expired()) {
      auto b = base_->find(key);
      hint.base = base_;
      hint.value = b == base_->end() ? nullptr : &b->second;
    }
    return static_cast<const V*>(hint.value);
  }

  PersistentMap set(std::string key, V value) const {
    PersistentMap out = *this;
    if (!find(key)) ++out.size_;
    auto overlay = std::make_shared<Overlay>(*overlay_);
    (*overlay)[std::move(key)] = std::move(value);
    out.overlay_ = std::move(overlay);
    out.compact();
    return out;
  }

  PersistentMap erase(std::string_view key) const {
    if (!find(key)) return *this;
    PersistentMap out = *this;
    --out.size_;
    auto overlay = std::make_shared<Overlay>(*overlay_);
    if (base_->find(key) != base_->end())
      (*overlay)[std::string(key)] = std::nullopt;
    else
      overlay->erase(overlay->find(key));
    out.overlay_ = std::move(overlay);
    out.compact();
    return out;
  }

  // Visits every entry once, in no particular order.
  template <typename F>
  void forEach(F&& f) const {
    for (const auto& [k, v] : *base_) {
      auto o = overlay_->find(k);
      if (o == overlay_->end()) f(k, v);
    }
    for (const auto& [k, v] : *overlay_)
      if (v) f(k, *v);
  }

 private:
  void compact() {
    if (overlay_->size() <= 32 + base_->size() / 16) return;
    Base merged;
    merged.reserve(size_);
    forEach([&](const std::string& k, const V& v) { merged.emplace(k, v); });
    base_ = std::make_shared<const Base>(std::move(merged));
    overlay_ = std::make_shared<const Overlay>();
  }

  std::shared_ptr<const Base> base_;
  std::shared_ptr<const Overlay> overlay_;
  std::size_t size_ = 0;
};

// A list in a fixed order with cheap copy-on-write updates: entries live in
// shared chunks of up to kChunk items, addressed by a sequence number that
// grows with every append and never changes for an entry.
template <typename T>
class ChunkedList {
 public:
  static constexpr std::size_t kChunk = 64;
  struct Slot {
    std::uint64_t seq;
    T value;
  };
  using Chunk = std::vector<Slot>;

  ChunkedList() = default;
  // The values in order, numbered from 0, in full chunks: what appending
  // them one by one gives, without copying a chunk per value.
  explicit ChunkedList(std::vector<T> values) {
    auto chunks = std::make_shared<std::vector<std::shared_ptr<const Chunk>>>();
    chunks->reserve((values.size() + kChunk - 1) / kChunk);
    for (std::size_t first = 0; first < values.size(); first += kChunk) {
      Chunk chunk;
      chunk.reserve(std::min(kChunk, values.size() - first));
      for (std::size_t i = first; i < values.size() && i < first + kChunk; ++i)
        chunk.push_back({nextSeq_++, std::move(values[i])});
      chunks->push_back(std::make_shared<const Chunk>(std::move(chunk)));
    }
    size_ = values.size();
    chunks_ = std::move(chunks);
  }

  std::size_t size() const { return size_; }
  std::uint64_t nextSeq() const { return nextSeq_; }

  ChunkedList append(T value) const {
    ChunkedList out = *this;
    auto chunks = std::make_shared<std::vector<std::shared_ptr<const Chunk>>>(*chunks_);
    if (chunks->empty() || chunks->back()->size() >= kChunk) {
      chunks->push_back(std::make_shared<const Chunk>(Chunk{{out.nextSeq_, std::move(value)}}));
    } else {
      auto last = std::make_shared<Chunk>(*chunks->back());
      last->push_back({out.nextSeq_, std::move(value)});
      chunks->back() = std::move(last);
    }
    ++out.nextSeq_;
    ++out.size_;
    out.chunks_ = std::move(chunks);
    return out;
  }

  const T* find(std::uint64_t seq) const {
    auto [c, i] = locate(seq);
    return c == npos ? nullptr : &(*chunks_)[c]->at(i).value;
  }

  // Replaces the entry `seq` (which must exist), or removes it when `value`
  // is empty.
  ChunkedList replace(std::uint64_t seq, std::optional<T> value) const {
    auto [c, i] = locate(seq);
    if (c == npos) return *this;
    ChunkedList out = *this;
    auto chunks = std::make_shared<std::vector<std::shared_ptr<const Chunk>>>(*chunks_);
    auto chunk = std::make_shared<Chunk>(*(*chunks)[c]);
    if (value) {
      (*chunk)[i].value = std::move(*value);
      (*chunks)[c] = std::move(chunk);
    } else {
      chunk->erase(chunk->begin() + static_cast<std::ptrdiff_t>(i));
      --out.size_;
      if (chunk->empty())
        chunks->erase(chunks->begin() + static_cast<std::ptrdiff_t>(c));
      else
        (*chunks)[c] = std::move(chunk);
    }
    out.chunks_ = std::move(chunks);
    return out;
  }

  template <typename F>
  void forEach(F&& f) const {
    for (const auto& chunk : *chunks_)
      for (const Slot& s : *chunk) f(s.seq, s.value);
  }

 private:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  std::pair<std::size_t, std::size_t> locate(std::uint64_t seq) const {
    const auto& chunks = *chunks_;
    auto it = std::upper_bound(chunks.begin(), chunks.end(), seq,
                               [](std::uint64_t s, const std::shared_ptr<const Chunk>& c) {
                                 return s < c->front().seq;
                               });
    if (it == chunks.begin()) return {npos, 0};
    const Chunk& chunk = **(it - 1);
    auto slot = std::lower_bound(chunk.begin(), chunk.end(), seq,
                                 [](const Slot& s, std::uint64_t q) { return s.seq < q; });
    if (slot == chunk.end() || slot->seq != seq) return {npos, 0};
    return {static_cast<std::size_t>(it - 1 - chunks.begin()),
            static_cast<std::size_t>(slot - chunk.begin())};
  }

  std::shared_ptr<const std::vector<std::shared_ptr<const Chunk>>> chunks_ =
      std::make_shared<const std::vector<std::shared_ptr<const Chunk>>>();
  std::uint64_t nextSeq_ = 0;
  std::size_t size_ = 0;
};

}  // namespace folian::records
