#pragma once

#include <string>
#include <string_view>

// The window chrome every app page gets: a title bar with navigation and window buttons, a
// drag area and resize handles, drawn by the page because the windows have no system frame.
namespace folian::host {

// The chrome script with `appName` written in as a JSON string literal. It defines the global
// `mountQuarnTitlebar(appName, invoke)` and mounts the title bar on the app origin's top-level
// pages once the document has loaded, publishing `window.__QUARN_TITLEBAR__`.
std::string chromeScript(std::string_view appName);

// The chrome's style sheet: its layout values as custom properties on the root element and
// the title bar's look. Theme colours come from the page's own properties when it defines
// them.
std::string_view chromeStyleSheet();

}  // namespace folian::host
