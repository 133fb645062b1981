/*
 * Works out the per-user data and cache folders from XDG variables or HOME, and turns a file name
 * suggested by a page into a path in a download folder. downloadTarget first reduces the name with
 * safeDownloadName. It then asks the caller's `exists` callback about candidate paths until one is
 * free.
 */
#include "lib/paths.h"

#include "lib/settings.h"

namespace folian::host {

namespace {

std::optional<std::string> appDirectory(const EnvLookup& env, std::string_view variable,
                                        std::string_view homeRelative) {
  std::string base;
  // An XDG value is used only when it is absolute. A relative value falls back to HOME.
  if (std::optional<std::string> xdg = env(variable); xdg && xdg->starts_with('/')) {
    base = *xdg;
  } else if (std::optional<std::string> home = env("HOME"); home && home->starts_with('/')) {
    // The separator is added only when HOME lacks a trailing slash, so "/home/a/" does not give a
    // doubled slash.
    base = *home + (home->ends_with('/') ? "" : "/") + std::string(homeRelative);
  } else {
    return std::nullopt;
  }
  // This keeps a value such as "/x/cache/" to a single slash before the application id.
  if (!base.ends_with('/')) base += '/';
  return base + std::string(kApplicationId);
}

}  // namespace

std::optional<std::string> dataDirectory(const EnvLookup& env) {
  return appDirectory(env, "XDG_DATA_HOME", ".local/share");
}

std::optional<std::string> cacheDirectory(const EnvLookup& env) {
  return appDirectory(env, "XDG_CACHE_HOME", ".cache");
}

std::string safeDownloadName(std::string_view suggested) {
  // Both slash and backslash count as separators, so "a/b\\c.txt" gives "c.txt".
  std::size_t cut = suggested.find_last_of("/\\");
  std::string name(cut == std::string_view::npos ? suggested : suggested.substr(cut + 1));
  for (char& c : name) {
    // Only bytes below 0x20 and DEL are replaced. Bytes of 0x80 and above pass through unchanged.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
  }
  // For example, "dir/" leaves an empty name, and "." or ".." would refer to a folder; all three
  // become "download".
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

std::string downloadTarget(std::string_view folder, std::string_view suggested,
                           const std::function<bool(const std::string& path)>& exists) {
  std::string name = safeDownloadName(suggested);
  std::string prefix(folder);
  if (!prefix.ends_with('/')) prefix += '/';
  std::string path = prefix + name;
  if (!exists(path)) return path;
  std::size_t dot = name.rfind('.');
  // A leading dot or no dot at all means there is no extension. ".profile" is then numbered as
  // ".profile (2)", not " (2).profile".
  if (dot == 0 || dot == std::string::npos) dot = name.size();
  std::string stem = name.substr(0, dot);
  std::string extension = name.substr(dot);
  // Numbering starts at 2 and continues until `exists` reports a free path. There is no upper
  // bound.
  for (int n = 2;; ++n) {
    path = prefix + stem + " (" + std::to_string(n) + ")" + extension;
    if (!exists(path)) return path;
  }
}

}  // namespace folian::host
