/*
 * Drives Host through the recording window, shell and secret store. The tests cover window
 * actions, note window creation and limits, refusals for foreign pages and bad secrets, the
 * navigation guard, the device secret and the bridge helpers. Every message goes through invoke,
 * either correctly signed or deliberately broken, and each send checks that exactly one reply came
 * back.
 */
#include "lib/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/bridge.h"
#include "lib/host_fakes.h"

namespace folian::host {
namespace {

// One reply as the bridge would see it: the success flag and the JSON or error text.
struct Answer {
  bool ok = false;
  std::string text;
};

class HostCommands : public ::testing::Test {
 protected:
  // No test serves files, so the asset list is empty. The shell is attached at once because note
  // window commands fail without one.
  HostCommands() : host_({}) { host_.attach(shell_); }

  // Signs the message with the window's own nonce, so only the command and args decide the
  // outcome.
  Answer call(FakeWindow& window, std::string_view command, json::Value args) {
    std::string message = json::write(json::Value::object(
        {{"nonce", window.bridgeNonce()}, {"command", command}, {"args", std::move(args)}}));
    return send(window, message);
  }
  Answer send(FakeWindow& window, std::string_view message) {
    Answer answer;
    // Counting replies checks that invoke answers exactly once, and synchronously with these
    // fakes; a missing or doubled reply fails the test.
    int replies = 0;
    host_.invoke(window, message, [&](bool ok, std::string text) {
      answer = {ok, std::move(text)};
      ++replies;
    });
    EXPECT_EQ(replies, 1);
    return answer;
  }
  Answer action(FakeWindow& window, const char* name) {
    return call(window, "quarn_window", json::Value::object({{"action", name}}));
  }
  Answer open(FakeWindow& window, std::string token = kToken) {
    return call(window, "quarn_new_window", json::Value::object({{"token", token}}));
  }

  // A well-formed token the host accepts; shortening it by one digit makes it invalid in
  // NoteWindowRefusals.
  static constexpr const char* kToken = "5b0e7c1c-7b7c-4a8f-9a53-8d1f1d0f3a11";
  FakeShell shell_;
  Host host_;
  // The main window on the app origin, a caller allowed every command.
  FakeWindow main_{"main", "quarn://localhost/index.html"};
};

// The cases run in order against the same window, so each expected state follows from the ones
// before. Two toggles return the window to unmaximized, and minimize, drag and resize leave the
// maximized state alone.
TEST_F(HostCommands, WindowActionsActOnTheCallerAndReplyWithItsState) {
  struct Case {
    const char* action;
    const char* logged;
    const char* reply;
  } cases[] = {
      {"state", nullptr, R"({"maximized":false})"},
      {"toggle-maximize", "toggle-maximize", R"({"maximized":true})"},
      {"state", nullptr, R"({"maximized":true})"},
      {"minimize", "minimize", R"({"maximized":true})"},
      {"drag", "move", R"({"maximized":true})"},
      {"resize-south-west", "resize 7", R"({"maximized":true})"},
      {"toggle-maximize", "toggle-maximize", R"({"maximized":false})"},
      {"close", "destroy", R"({"maximized":false})"},
  };
  for (const Case& c : cases) {
    // The log is cleared for each case so it holds only that action's call; "state" logs nothing.
    main_.log.clear();
    Answer answer = action(main_, c.action);
    EXPECT_TRUE(answer.ok) << c.action << ": " << answer.text;
    EXPECT_EQ(answer.text, c.reply) << c.action;
    EXPECT_EQ(main_.log, c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{})
        << c.action;
  }
}

// Only "main", or "note-" followed by digits, on the app origin, may control a frame. Blob URLs,
// loopback http(s), other sites and an unreadable URL are refused without touching the window.
TEST_F(HostCommands, WindowActionsFromForeignWindowsOrPagesAreRefused) {
  struct Case {
    const char* label;
    std::optional<std::string> url;
    bool ok;
  } cases[] = {
      {"note-12", "quarn://localhost/index.html?quarn-window=x", true},
      {"note-", "quarn://localhost/index.html", false},
      {"note-1a", "quarn://localhost/index.html", false},
      {"Main", "quarn://localhost/index.html", false},
      {"main", "blob:quarn://localhost/5b0e7c1c", false},
      {"main", "http://quarn.localhost/index.html", false},
      {"main", "https://quarn.localhost/", false},
      {"main", "https://example.com/", false},
      {"main", std::nullopt, false},
  };
  for (const Case& c : cases) {
    FakeWindow window(c.label, c.url);
    Answer answer = action(window, "toggle-maximize");
    EXPECT_EQ(answer.ok, c.ok) << c.label;
    if (!c.ok) {
      EXPECT_EQ(answer.text, "Only a local app window can control its own frame");
      EXPECT_TRUE(window.log.empty()) << c.label;
    }
  }
  // The action is read first: an unknown action is refused as such even from a foreign page.
  FakeWindow foreign("main", "https://example.com/");
  EXPECT_EQ(action(foreign, "explode").text.substr(0, 15), "action unknown:");
}

// Every action that calls the window passes its failure text through as the error. "state" only
// reads the window, so it still succeeds.
TEST_F(HostCommands, ShellFailuresBecomeTheErrorText) {
  main_.failure = "no window manager";
  for (const char* name : {"minimize", "toggle-maximize", "drag", "resize-north"}) {
    Answer answer = action(main_, name);
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_EQ(answer.text, "no window manager");
  }
  EXPECT_EQ(action(main_, "state").text, R"({"maximized":false})");
}

// Eight windows get note-1 to note-8 and the ninth fails. After note-2 is destroyed, a note window
// can open another one, which gets note-9: slots are freed but numbers keep counting.
TEST_F(HostCommands, NoteWindowsAreNumberedLimitedAndCheckedInOrder) {
  for (int n = 1; n <= 8; ++n) {
    Answer answer = open(main_);
    EXPECT_TRUE(answer.ok) << answer.text;
    EXPECT_EQ(answer.text, "\"note-" + std::to_string(n) + "\"");
  }
  // Refused requests never reach the shell, so created holds exactly the eight accepted windows.
  ASSERT_EQ(shell_.created.size(), 8u);
  const WindowSettings& first = shell_.created.front();
  EXPECT_EQ(first.label, "note-1");
  EXPECT_EQ(first.url, std::string("quarn://localhost/index.html?quarn-window=") + kToken);
  EXPECT_EQ(first.title, "Vantu Folian");
  EXPECT_EQ(first.width, 1100);
  EXPECT_EQ(first.height, 760);
  EXPECT_EQ(first.minWidth, 340);
  EXPECT_EQ(first.minHeight, 520);

  Answer ninth = open(main_);
  EXPECT_FALSE(ninth.ok);
  EXPECT_EQ(ninth.text, "Up to eight note windows can be open at once");
  // A bad token is reported before the limit.
  EXPECT_EQ(open(main_, "nope").text, "Invalid window capability");

  // Destroying a window frees its slot, so one more fits under the limit.
  host_.windowDestroyed("note-2");
  FakeWindow note("note-5", "quarn://localhost/index.html?quarn-window=x");
  // The caller here is a note window, so note windows may open note windows too.
  EXPECT_EQ(open(note).text, "\"note-9\"");
  EXPECT_EQ(shell_.created.size(), 9u);
}

// Checks run in a fixed order: the token's type first, then the caller, then the token's format.
// badLabel has both a foreign label and a bad token, and it gets the caller refusal.
TEST_F(HostCommands, NoteWindowRefusals) {
  FakeWindow blobPage("main", "blob:quarn://localhost/5b0e7c1c");
  FakeWindow loopbackPage("main", "http://quarn.localhost/");
  FakeWindow unreadable("main", std::nullopt);
  FakeWindow badLabel("note-x", "quarn://localhost/index.html");
  struct Case {
    FakeWindow* window;
    json::Value args;
    const char* error;
  } cases[] = {
      {&main_, json::Value::object({}), "token must be a string"},
      {&main_, json::Value::object({{"token", 5}}), "token must be a string"},
      {&blobPage, json::Value::object({{"token", kToken}}),
       "Only a local app window can open a note window"},
      {&loopbackPage, json::Value::object({{"token", kToken}}),
       "Only a local app window can open a note window"},
      {&unreadable, json::Value::object({{"token", kToken}}),
       "Only a local app window can open a note window"},
      {&badLabel, json::Value::object({{"token", "bad"}}),
       "Only a local app window can open a note window"},
      {&main_, json::Value::object({{"token", "5b0e7c1c-7b7c-4a8f-9a53-8d1f1d0f3a1"}}),
       "Invalid window capability"},
  };
  for (Case& c : cases) {
    Answer answer = call(*c.window, "quarn_new_window", c.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, c.error);
  }
  // None of these refusals reached the shell.
  EXPECT_TRUE(shell_.created.empty());
}

// The failed attempt used note-1, so the next eight succeed as note-2 to note-9, and the one after
// them hits the limit of eight.
TEST_F(HostCommands, AFailedCreationFreesTheSlotButNotTheNumber) {
  shell_.failure = "cannot create a webview";
  Answer failed = open(main_);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.text, "cannot create a webview");
  shell_.failure.reset();
  for (int n = 2; n <= 9; ++n) EXPECT_EQ(open(main_).text, "\"note-" + std::to_string(n) + "\"");
  EXPECT_FALSE(open(main_).ok);
}

// Without the right nonce, every message, even unreadable text, gets the same refusal. Only a
// matching nonce lets the command and args be examined.
TEST_F(HostCommands, MessagesWithoutTheWindowSecretAreRefused) {
  const char* refused = "Only the top frame of an app window can call the host";
  struct Case {
    std::string message;
    const char* error;
  } cases[] = {
      {R"({"command":"quarn_window","args":{"action":"close"}})", refused},
      {R"({"nonce":"guess","command":"quarn_window","args":{"action":"close"}})", refused},
      {R"({"nonce":1,"command":"quarn_window","args":{"action":"close"}})", refused},
      {"not json", refused},
      {R"({"nonce":"0123456789abcdef0123456789abcdef","args":{}})", "command must be a string"},
      {R"({"nonce":"0123456789abcdef0123456789abcdef","command":"quarn_window","args":[1]})",
       "args must be an object"},
      {R"({"nonce":"0123456789abcdef0123456789abcdef","command":"quarn_exec"})",
       "Unknown command \"quarn_exec\""},
  };
  for (const Case& c : cases) {
    Answer answer = send(main_, c.message);
    EXPECT_FALSE(answer.ok) << c.message;
    EXPECT_EQ(answer.text, c.error) << c.message;
  }
  // No window action ran for any of these messages.
  EXPECT_TRUE(main_.log.empty());
}

// Only the app's own scheme and host, and blobs from it, are allowed. Loopback http or https, an
// explicit port and other sites are refused.
TEST_F(HostCommands, TheNavigationGuardKeepsWindowsOnTheAppOrigin) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"quarn://localhost/index.html?quarn-window=x", true},
      {"blob:quarn://localhost/5b0e7c1c", true},
      {"http://quarn.localhost/", false},
      {"https://quarn.localhost/index.html", false},
      {"http://127.0.0.1/", false},
      {"quarn://localhost:80/", false},
      {"https://example.com/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(host_.allowNavigation(c.url), c.allowed) << c.url;
}

// Before a store is attached the command fails. Afterwards app windows get the secret, and foreign
// callers are refused before the store is asked.
TEST_F(HostCommands, TheDeviceSecretGoesToAppWindowsOnly) {
  const std::string secret(64, 'a');
  FakeSecrets secrets;
  secrets.secret = secret;
  EXPECT_EQ(call(main_, "quarn_device_secret", json::Value::object({})).text,
            "No secret service is available");
  host_.attachSecrets(secrets);

  FakeWindow note("note-3", "quarn://localhost/index.html?quarn-window=x");
  for (FakeWindow* window : {&main_, &note}) {
    Answer answer = call(*window, "quarn_device_secret", json::Value::object({}));
    EXPECT_TRUE(answer.ok) << window->label();
    EXPECT_EQ(answer.text, R"({"secret":")" + secret + R"("})");
  }

  FakeWindow loopback("main", "http://quarn.localhost/");
  FakeWindow blob("main", "blob:quarn://localhost/5b0e7c1c");
  FakeWindow unreadable("main", std::nullopt);
  FakeWindow badLabel("note-", "quarn://localhost/index.html");
  int before = secrets.asked;
  for (FakeWindow* window : {&loopback, &blob, &unreadable, &badLabel}) {
    Answer answer = call(*window, "quarn_device_secret", json::Value::object({}));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, "Only a local app window can use the device secret");
  }
  // An unchanged count shows that the refusal happens before the store is called.
  EXPECT_EQ(secrets.asked, before) << "a refused caller never reaches the secret service";

  // A store that returns no secret yields the base error text followed by the store's own error.
  secrets.secret.reset();
  secrets.error = "The name org.freedesktop.secrets was not provided by any .service files";
  EXPECT_EQ(call(main_, "quarn_device_secret", json::Value::object({})).text,
            "No secret service is available: The name org.freedesktop.secrets was not provided "
            "by any .service files");
}

// The success reply embeds the value unquoted, while the error reply escapes quotes. Two nonces
// differ, and the script contains the nonce as a quoted JSON string.
TEST(Bridge, RepliesAreJsonTheScriptCanRead) {
  EXPECT_EQ(bridgeReply(true, R"({"maximized":true})"),
            R"({"ok":true,"value":{"maximized":true}})");
  EXPECT_EQ(bridgeReply(false, "Say \"no\""), R"({"ok":false,"error":"Say \"no\""})");
  std::string a = newBridgeNonce();
  EXPECT_EQ(a.size(), 32u);
  // Two draws in a row are expected to differ, which holds with overwhelming likelihood for 128
  // random bits.
  EXPECT_NE(a, newBridgeNonce());
  EXPECT_NE(bridgeScript(a).find('"' + a + '"'), std::string::npos);
}

}  // namespace
}  // namespace folian::host
