/*
 * Test implementations of HostWindow, Shell and SecretStore that record each request in public
 * fields and answer from fields the test sets. Callbacks run synchronously inside the call, so a
 * test sees the reply before the call returns. Setting failure makes every operation that reports
 * a ShellError fail with that text.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell.h"

// Stand-ins for a toolkit's windows, shell and secret service that record what the host asked
// of them: for the host's tests and its fuzz targets.
namespace folian::host {

class FakeWindow : public HostWindow {
 public:
  FakeWindow(std::string label, std::optional<std::string> url)
      : label_(std::move(label)), url_(std::move(url)) {}

  const std::string& label() const override { return label_; }
  // The nonce is a fixed 32-digit value, which the tests copy when they write raw messages by
  // hand.
  const std::string& bridgeNonce() const override { return nonce_; }
  std::optional<std::string> currentUrl() const override { return url_; }
  bool isMaximized() const override { return maximized_; }
  ShellError minimize() override {
    log.push_back("minimize");
    return failure;
  }
  void toggleMaximize(std::function<void(ShellError, bool)> done) override {
    log.push_back("toggle-maximize");
    // The state flips only when no failure is set, so a failed toggle reports the unchanged state.
    if (!failure) maximized_ = !maximized_;
    done(failure, maximized_);
  }
  ShellError beginMove() override {
    log.push_back("move");
    return failure;
  }
  ShellError beginResize(WindowEdge edge) override {
    // The edge is logged as its numeric enum value; for example, the south-west edge appears as
    // "resize 7" in the tests.
    log.push_back("resize " + std::to_string(static_cast<int>(edge)));
    return failure;
  }
  void destroy() override { log.push_back("destroy"); }

  std::vector<std::string> log;
  ShellError failure;

 private:
  std::string label_;
  std::optional<std::string> url_;
  std::string nonce_ = "0123456789abcdef0123456789abcdef";
  bool maximized_ = false;
};

class FakeShell : public Shell {
 public:
  void createWindow(const WindowSettings& settings, std::function<void(ShellError)> done) override {
    // Settings are recorded even when failure is set, so tests can count attempts as well as
    // windows.
    created.push_back(settings);
    done(failure);
  }
  std::vector<WindowSettings> created;
  ShellError failure;
};

class FakeSecrets : public SecretStore {
 public:
  void deviceSecret(std::function<void(std::optional<std::string>, std::string)> done) override {
    // Counts calls, so a test can show that a refused caller never reached the store.
    ++asked;
    done(secret, error);
  }
  std::optional<std::string> secret;
  std::string error;
  int asked = 0;
};

}  // namespace folian::host
