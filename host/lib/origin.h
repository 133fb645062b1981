#pragma once

#include <optional>
#include <string>
#include <string_view>

// Which windows and which addresses count as the application's own.
namespace folian::host {

// "main", or "note-" followed by one or more ASCII digits and nothing else.
bool isAppWindowLabel(std::string_view label);

// The parts of an absolute URL the checks below look at: the scheme and host in lower case,
// and whether an explicit port was given. Nothing when the text is not an absolute URL with
// an authority ("scheme://host...").
struct UrlParts {
  std::string scheme;
  std::string host;
  bool hasPort = false;
};
std::optional<UrlParts> parseUrl(std::string_view url);

// Where the app's pages live. A webview that serves the app scheme itself (WebKitGTK) has
// them at quarn://localhost alone, the default. Only a backend whose webview maps custom
// schemes onto http sets `overHttp`, and only there does http(s)://quarn.localhost count:
// anywhere else that name resolves to the loopback address, so any local web server would
// be taken for the app.
struct AppOriginForms {
  bool overHttp = false;
};

// The app origin in the forms given. An explicit port is refused: a port on a *.localhost
// name would be some other local server, not these pages.
bool isAppOrigin(std::string_view url, AppOriginForms forms = {});

// What the navigation guard lets a page load: the app origin, or a blob URL minted by it
// (its text begins with "blob:" and the origin's root URL, trailing slash included).
bool isLocalUrl(std::string_view url, AppOriginForms forms = {});

// The same app-origin test for scripts injected into pages: a JavaScript expression that is
// true when `window.location` is on the app origin.
std::string appOriginScriptTest(AppOriginForms forms = {});

// The absolute address of a path of the compiled-in front end; `path` has no leading slash.
std::string appUrl(std::string_view path);

}  // namespace folian::host
