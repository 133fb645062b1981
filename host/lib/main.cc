// vantu-folian: the desktop host.
//
//   vantu-folian [--data-dir=DIR] [--automation]
//   vantu-folian --version
//
// --data-dir puts the web storage (and the webview's caches) in DIR instead of the user's
// data folder; --automation lets a WebDriver control the windows.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "lib/host.h"
#include "lib/paths.h"
#include "lib/settings.h"
#include "platform/gtk/gtk_shell.h"

namespace {

constexpr const char* kStartFailure = "Could not start the local application";

// Creates `path` and its parents; the folder itself ends up readable by its owner only.
bool makePrivateDirectory(const std::string& path, std::string& error) {
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot create " + part + ": " + std::strerror(errno);
      return false;
    }
    if (at == std::string::npos) break;
  }
  if (chmod(path.c_str(), 0700) != 0) {
    error = "cannot restrict " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

int fail(const std::string& reason) {
  std::fprintf(stderr, "%s\n", kStartFailure);
  if (!reason.empty()) std::fprintf(stderr, "vantu-folian: %s\n", reason.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace folian::host;
  GtkShellOptions options;
  std::string dataDir;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--version") {
      std::printf("%.*s %.*s\n", static_cast<int>(kProductName.size()), kProductName.data(),
                  static_cast<int>(kVersion.size()), kVersion.data());
      return 0;
    }
    if (arg == "--automation") {
      options.automation = true;
    } else if (arg.starts_with("--data-dir=") && arg.size() > 11) {
      dataDir = std::string(arg.substr(11));
    } else {
      std::fprintf(stderr, "usage: vantu-folian [--data-dir=DIR] [--automation] | --version\n");
      return 2;
    }
  }
  EnvLookup env = [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
  if (dataDir.empty()) {
    std::optional<std::string> data = dataDirectory(env);
    std::optional<std::string> cache = cacheDirectory(env);
    if (!data || !cache) return fail("no home folder to keep the web storage in");
    options.dataDirectory = *data;
    options.cacheDirectory = *cache;
  } else {
    if (!dataDir.starts_with('/')) {
      char* cwd = realpath(".", nullptr);
      if (cwd == nullptr) return fail("cannot resolve " + dataDir);
      dataDir = std::string(cwd) + "/" + dataDir;
      std::free(cwd);
    }
    options.dataDirectory = dataDir;
    options.cacheDirectory = dataDir + "/cache";
  }
  std::string error;
  if (!makePrivateDirectory(options.dataDirectory, error) ||
      !makePrivateDirectory(options.cacheDirectory, error)) {
    return fail(error);
  }

  Host host(embeddedAssets());
  GtkShell shell(host, options);
  host.attach(shell);
  if (!shell.start(error)) return fail(error);
  shell.run(mainWindowSettings());
  return 0;
}
