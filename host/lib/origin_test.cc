/*
 * Table tests for window labels and for the two origin checks. Each URL case states both whether
 * the URL is the app origin and whether the navigation guard lets it load. The checks run once
 * with the default forms and once with the http forms.
 */
#include "lib/origin.h"

#include <gtest/gtest.h>

namespace folian::host {
namespace {

TEST(AppWindowLabel, AcceptsMainAndNumberedNoteWindowsOnly) {
  struct Case {
    const char* label;
    bool accepted;
  } cases[] = {
      {"main", true},     {"note-1", true},   {"note-0042", true}, {"note-123456789", true},
      {"Main", false},    {"main ", false},   {"note-", false},    {"note-1a", false},
      {"note-a1", false}, {"note--1", false}, {"note-1 ", false},  {"notes-1", false},
      {"", false},        {"note-١", false},
  };
  // "note-١" ends in a non-ASCII digit, which is stored as several bytes that are not '0'–'9', so
  // the label is refused.
  for (const Case& c : cases) EXPECT_EQ(isAppWindowLabel(c.label), c.accepted) << c.label;
}

// The expected results of isAppOrigin and isLocalUrl for one URL. Blob URLs are the only cases
// where the two differ.
struct UrlCase {
  const char* url;
  bool appOrigin;
  bool local;
};

// This host's webview serves the app scheme itself: quarn://localhost is the only app origin,
// and the *.localhost names under http resolve to whatever listens on the loopback address.
TEST(OriginChecks, AppOriginAndLocalUrls) {
  const UrlCase cases[] = {
      {"quarn://localhost/index.html", true, true},
      {"quarn://localhost/", true, true},
      {"quarn://localhost", true, true},
      {"QUARN://LOCALHOST/index.html?quarn-window=x#a", true, true},
      // loopback web servers are never the app
      {"http://quarn.localhost/index.html", false, false},
      {"http://quarn.localhost/", false, false},
      {"https://quarn.localhost/", false, false},
      {"HTTP://QUARN.LOCALHOST/", false, false},
      {"https://user@quarn.localhost/", false, false},
      {"http://localhost/", false, false},
      {"http://127.0.0.1/", false, false},
      {"http://[::1]/", false, false},
      {"http://quarn.localhost./", false, false},
      // other hosts, schemes and ports
      {"quarn://localhost.evil.example/", false, false},
      {"quarn://evil.example/", false, false},
      {"quarn://localhost:8080/", false, false},
      {"quarn://localhost:/", false, false},
      {"quarn://127.0.0.1/", false, false},
      {"http://quarn.localhost:8080/", false, false},
      {"http://quarn.localhost.evil.example/", false, false},
      {"https://example.com/", false, false},
      {"http://evil.example/@quarn.localhost/", false, false},
      {"http://quarn.localhost@evil.example/", false, false},
      {"quarn://evil.example@localhost/", true, true},
      {"quarn://localhost@evil.example/", false, false},
      {"file:///etc/passwd", false, false},
      {"about:blank", false, false},
      {"data:text/html,hi", false, false},
      {"quarn:localhost/index.html", false, false},
      {"", false, false},
      {"not a url", false, false},
      // blob URLs minted by the app origin pass the guard but are not the app origin
      {"blob:quarn://localhost/5b0e7c1c-7b7c-4a8f-9a53-8d1f1d0f3a11", false, true},
      {"blob:http://quarn.localhost/5b0e7c1c", false, false},
      {"blob:https://quarn.localhost/5b0e7c1c", false, false},
      {"blob:quarn://localhost", false, false},
      {"blob:quarn://localhost.evil.example/x", false, false},
      {"blob:https://example.com/5b0e7c1c", false, false},
      {"blob:null/5b0e7c1c", false, false},
      {"BLOB:quarn://localhost/x", false, false},
  };
  // Both checks use the default forms here, so `overHttp` is off.
  for (const UrlCase& c : cases) {
    EXPECT_EQ(isAppOrigin(c.url), c.appOrigin) << c.url;
    EXPECT_EQ(isLocalUrl(c.url), c.local) << c.url;
  }
}

// A backend whose webview maps custom schemes onto http serves the same pages under
// http(s)://quarn.localhost, and only there does that name count.
TEST(OriginChecks, AppOriginOverHttpWhereTheBackendServesIt) {
  const AppOriginForms overHttp{.overHttp = true};
  // User info is dropped under http as well. "ftp" is refused because only http and https get the
  // loopback name. A blob URL with no path after the host lacks the trailing slash of the root, so
  // it is refused.
  const UrlCase cases[] = {
      {"quarn://localhost/index.html", true, true},
      {"http://quarn.localhost/index.html", true, true},
      {"https://quarn.localhost/", true, true},
      {"https://user@quarn.localhost/", true, true},
      {"http://quarn.localhost:8080/", false, false},
      {"http://quarn.localhost.evil.example/", false, false},
      {"http://localhost/", false, false},
      {"http://evil.example/@quarn.localhost/", false, false},
      {"http://quarn.localhost@evil.example/", false, false},
      {"ftp://quarn.localhost/", false, false},
      {"blob:http://quarn.localhost/5b0e7c1c", false, true},
      {"blob:https://quarn.localhost/5b0e7c1c", false, true},
      {"blob:http://quarn.localhost", false, false},
  };
  for (const UrlCase& c : cases) {
    EXPECT_EQ(isAppOrigin(c.url, overHttp), c.appOrigin) << c.url;
    EXPECT_EQ(isLocalUrl(c.url, overHttp), c.local) << c.url;
  }
}

// appUrl's output must itself pass isAppOrigin, including when it carries the note window query.
TEST(OriginChecks, AppUrlIsOnTheAppOrigin) {
  EXPECT_EQ(appUrl("index.html"), "quarn://localhost/index.html");
  EXPECT_TRUE(isAppOrigin(appUrl("index.html?quarn-window=abc")));
}

}  // namespace
}  // namespace folian::host
