#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Where the host keeps web storage and puts downloads.
namespace folian::host {

using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The persistent web storage folder: $XDG_DATA_HOME (when set to an absolute path), else
// $HOME/.local/share, then a folder named by the application identifier. Nothing when neither
// variable gives an absolute path.
std::optional<std::string> dataDirectory(const EnvLookup& env);

// The webview's cache folder: $XDG_CACHE_HOME, else $HOME/.cache, then the same folder name.
std::optional<std::string> cacheDirectory(const EnvLookup& env);

// A plain file name from a name a page suggested: the part after the last slash or backslash,
// control characters replaced by "_"; "download" when that leaves nothing usable.
std::string safeDownloadName(std::string_view suggested);

// The path in `folder` a download is saved to: the safe name, or when a file of that name
// exists, the first free "name (2).ext", "name (3).ext", …
std::string downloadTarget(std::string_view folder, std::string_view suggested,
                           const std::function<bool(const std::string& path)>& exists);

}  // namespace folian::host
