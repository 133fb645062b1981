/*
 * Decides which window labels and URLs belong to the application. parseUrl reduces an absolute URL
 * to its lower-cased scheme, its host and whether a port was given. isAppOrigin compares those
 * parts against the app scheme and host, and against the http(s) forms only when `overHttp` is
 * set. isLocalUrl also accepts blob URLs whose text begins with one of the app's root URLs.
 * appOriginScriptTest writes the same test as a JavaScript expression over window.location.
 */
#include "lib/origin.h"

#include <vector>

#include "lib/settings.h"

namespace folian::host {
namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char toLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = toLowerAscii(c);
  return out;
}

// Under http, the app's name is the scheme used as a subdomain of localhost, giving
// "quarn.localhost".
std::string appHostForHttp() { return std::string(kAppScheme) + ".localhost"; }

// Root URLs of the app origin, each with its trailing slash.
std::vector<std::string> appRoots(AppOriginForms forms) {
  std::vector<std::string> roots{std::string(kAppScheme) + "://" + std::string(kAppHost) + "/"};
  if (forms.overHttp) {
    roots.push_back("http://" + appHostForHttp() + "/");
    roots.push_back("https://" + appHostForHttp() + "/");
  }
  return roots;
}

}  // namespace

bool isAppWindowLabel(std::string_view label) {
  if (label == kMainWindowLabel) return true;
  constexpr std::string_view prefix = "note-";
  // A label of just "note-" has no digits, so it is refused.
  if (!label.starts_with(prefix) || label.size() == prefix.size()) return false;
  for (char c : label.substr(prefix.size())) {
    if (!isAsciiDigit(c)) return false;
  }
  return true;
}

std::optional<UrlParts> parseUrl(std::string_view url) {
  std::size_t colon = url.find(':');
  // The scheme must be non-empty and begin with a letter. The remaining characters may be letters,
  // digits, "+", "-" or ".".
  if (colon == std::string_view::npos || colon == 0 || !isAsciiAlpha(url[0])) return std::nullopt;
  for (char c : url.substr(0, colon)) {
    if (!isAsciiAlpha(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') {
      return std::nullopt;
    }
  }
  std::string_view rest = url.substr(colon + 1);
  // An authority is required, so "about:blank", "data:..." and "quarn:localhost/..." all give
  // nothing.
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  // The authority ends at the first "/", "?", "#" or backslash. With none of these present, it
  // runs to the end of the text.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  UrlParts parts;
  parts.scheme = lowerAscii(url.substr(0, colon));
  std::size_t portColon = authority.find(':');
  // For a bracketed IPv6 host, the port colon is searched for only after "]", so the colons inside
  // the address are not taken as a port. Text with no "]" gives nothing.
  if (authority.starts_with('[')) {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    portColon = authority.find(':', close);
  }
  parts.hasPort = portColon != std::string_view::npos;
  // When there is no port colon, substr(0, npos) keeps the whole authority as the host.
  parts.host = lowerAscii(authority.substr(0, portColon));
  return parts;
}

bool isAppOrigin(std::string_view url, AppOriginForms forms) {
  std::optional<UrlParts> parts = parseUrl(url);
  // Unparseable text and any URL with a port are refused before the scheme is looked at.
  if (!parts || parts->hasPort) return false;
  if (parts->scheme == kAppScheme) return parts->host == kAppHost;
  if (forms.overHttp && (parts->scheme == "http" || parts->scheme == "https")) {
    return parts->host == appHostForHttp();
  }
  return false;
}

bool isLocalUrl(std::string_view url, AppOriginForms forms) {
  if (isAppOrigin(url, forms)) return true;
  constexpr std::string_view blob = "blob:";
  // The "blob:" prefix is compared case-sensitively, so "BLOB:..." is not local.
  if (!url.starts_with(blob)) return false;
  std::string_view inner = url.substr(blob.size());
  for (const std::string& root : appRoots(forms)) {
    if (inner.starts_with(root)) return true;
  }
  return false;
}

// The expression requires window.location.port to be empty, which matches isAppOrigin's refusal of
// explicit ports.
std::string appOriginScriptTest(AppOriginForms forms) {
  // The scheme and host names are fixed ASCII words; nothing here needs quoting.
  std::string test = "(window.location.protocol === '" + std::string(kAppScheme) +
                     ":' && window.location.hostname === '" + std::string(kAppHost) +
                     "' && window.location.port === '')";
  if (forms.overHttp) {
    test += " || ((window.location.protocol === 'http:' || window.location.protocol === "
            "'https:') && window.location.hostname === '" +
            appHostForHttp() + "' && window.location.port === '')";
  }
  // The outer parentheses keep the whole "||" test together when the expression is joined into a
  // larger condition.
  return "(" + test + ")";
}

std::string appUrl(std::string_view path) {
  return std::string(kAppScheme) + "://" + std::string(kAppHost) + "/" + std::string(path);
}

}  // namespace folian::host
