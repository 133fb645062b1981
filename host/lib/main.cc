// vantu-folian: the desktop host. `vantu-folian --help` lists the options.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_line.h"
#include "lib/host.h"
#include "lib/instance.h"
#include "lib/paths.h"
#include "lib/settings.h"
#include "platform/gtk/gtk_shell.h"
#include "platform/gtk/secret_service.h"
#include "platform/gtk/single_instance.h"

namespace {

// Printed as the first line of every failed start; `fail` adds the specific reason on a second
// line only when there is one.
constexpr const char* kStartFailure = "Could not start the local application";

// Creates `path` and its parents; the folder itself ends up readable by its owner only.
bool makePrivateDirectory(const std::string& path, std::string& error) {
  // Each pass creates one prefix of the path, up to the next slash. The search starts at index 1
  // so that the leading slash never gives an empty prefix. For "/a/b", the passes create "/a" and
  // then "/a/b", since substr(0, npos) is the whole path. EEXIST is accepted, so parents that
  // already exist are passed over and keep their own mode.
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot create " + part + ": " + std::strerror(errno);
      return false;
    }
    // The pass with npos has just handled the full path, so the loop ends here.
    if (at == std::string::npos) break;
  }
  // mkdir's mode is masked by the umask and is not applied to a folder that already existed, so
  // the last folder is restricted explicitly. Parent folders are left as they are.
  if (chmod(path.c_str(), 0700) != 0) {
    error = "cannot restrict " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// The canonical form of an existing folder; the path itself when it cannot be resolved.
std::string canonical(const std::string& path) {
  // With a null buffer, realpath returns storage it allocated, which is freed below. On failure,
  // the text is returned unchanged.
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// Start failures exit with 1. Usage errors exit with 2, and help and version exit with 0.
int fail(const std::string& reason) {
  std::fprintf(stderr, "%s\n", kStartFailure);
  if (!reason.empty()) std::fprintf(stderr, "vantu-folian: %s\n", reason.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace folian::host;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  HostCommandLine line = parseHostCommandLine(args);
  switch (line.action) {
    case HostCommandLine::Action::kHelp:
      std::fwrite(kHostUsage.data(), 1, kHostUsage.size(), stdout);
      return 0;
    case HostCommandLine::Action::kVersion:
      // The string_views are not null-terminated, so they are printed with an explicit length
      // through %.*s.
      std::printf("vantu-folian (%.*s) %.*s\n", static_cast<int>(kProductName.size()),
                  kProductName.data(), static_cast<int>(kVersion.size()), kVersion.data());
      return 0;
    case HostCommandLine::Action::kError:
      std::fprintf(stderr, "%s\n", line.error.c_str());
      return 2;
    case HostCommandLine::Action::kRun:
      break;
  }
  GtkShellOptions options;
  options.automation = line.automation;
  std::string dataDir = line.dataDir;
  // An unset variable and an empty one both give nothing, so an empty XDG_DATA_HOME falls back to
  // HOME in dataDirectory.
  EnvLookup env = [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
  // Without a data folder on the command line, both the data and cache folders come from the
  // environment, and the start fails unless both resolve.
  if (dataDir.empty()) {
    std::optional<std::string> data = dataDirectory(env);
    std::optional<std::string> cache = cacheDirectory(env);
    if (!data || !cache) return fail("no home folder to keep the web storage in");
    options.dataDirectory = *data;
    options.cacheDirectory = *cache;
  } else {
    // A relative folder is made absolute against the resolved working directory. For example, "v"
    // run in /tmp becomes "/tmp/v". Any ".." parts stay until canonical() below.
    if (!dataDir.starts_with('/')) {
      char* cwd = realpath(".", nullptr);
      if (cwd == nullptr) return fail("cannot resolve " + dataDir);
      dataDir = std::string(cwd) + "/" + dataDir;
      std::free(cwd);
    }
    options.dataDirectory = dataDir;
    // With an explicit data folder, the cache is kept inside it.
    options.cacheDirectory = dataDir + "/cache";
  }
  std::string error;
  // Evaluation short-circuits, so the cache folder is not attempted when the data folder fails,
  // and `error` holds the first failure.
  if (!makePrivateDirectory(options.dataDirectory, error) ||
      !makePrivateDirectory(options.cacheDirectory, error)) {
    return fail(error);
  }

  // A second start on the same storage hands over to the running host and ends.
  std::string storage = canonical(options.dataDirectory);
  // The default folder comes from the environment even when a folder was given on the command
  // line. It is canonicalized the same way, so naming the default folder explicitly still yields
  // the plain application id.
  std::optional<std::string> defaultStorage;
  if (std::optional<std::string> data = dataDirectory(env)) defaultStorage = canonical(*data);
  // `defaultStorage` lives until main returns, so the view passed to instanceId stays valid.
  std::string id =
      defaultStorage ? instanceId(storage, *defaultStorage) : instanceId(storage, std::nullopt);
  // DESKTOP_STARTUP_ID is used first, then XDG_ACTIVATION_TOKEN, then an empty string. Both are
  // read through `env`, so empty values count as unset.
  std::string startupId =
      env("DESKTOP_STARTUP_ID").value_or(env("XDG_ACTIVATION_TOKEN").value_or(""));
  SingleInstance instance;
  // If the claim was forwarded, this start exits with success. A busy claim is reported with the
  // message the claim filled in. Only the primary claim goes on to build the host.
  switch (instance.claim(id, storage, startupId, error)) {
    case SingleInstance::Claim::kForwarded:
      return 0;
    case SingleInstance::Claim::kBusy:
      return fail(error);
    case SingleInstance::Claim::kPrimary:
      break;
  }

  // The secret store is keyed by the same canonical storage path as the instance id. The shell is
  // built on the host before the host is attached to it, and it must start before `run` is called.
  Host host(embeddedAssets());
  SecretServiceStore secrets(storage);
  host.attachSecrets(secrets);
  GtkShell shell(host, options);
  host.attach(shell);
  if (!shell.start(error)) return fail(error);
  // Requests to present a window are handed to the shell with the id they carry. The handler holds
  // `shell` by reference.
  instance.onPresent([&shell](const std::string& id) { shell.present(id); });
  shell.run(mainWindowSettings());
  return 0;
}
