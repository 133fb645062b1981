#pragma once

#include <string_view>

// Settings fixed when the program is built.
namespace folian::host {

inline constexpr std::string_view kApplicationId = "com.quarn.folian";
inline constexpr std::string_view kProductName = "Vantu Folian";
// The project's version, set in one place: the top CMakeLists.txt.
inline constexpr std::string_view kVersion = FOLIAN_VERSION;
inline constexpr std::string_view kEntryDocument = "index.html";

// The scheme the front end is served under: pages live at quarn://localhost/.
inline constexpr std::string_view kAppScheme = "quarn";
inline constexpr std::string_view kAppHost = "localhost";

// Sent with every HTML page; web/index.html carries the same text in its meta element.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
    "img-src 'self' data:; media-src blob:; font-src 'self'; worker-src 'self'; "
    "connect-src 'self' blob:; object-src 'none'; base-uri 'none'; form-action 'none'; "
    "frame-src 'none'";

inline constexpr int kWindowWidth = 1100;
inline constexpr int kWindowHeight = 760;
inline constexpr int kWindowMinWidth = 340;
inline constexpr int kWindowMinHeight = 520;

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr int kMaxNoteWindows = 8;

}  // namespace folian::host
