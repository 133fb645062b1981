#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell.h"

// The device secret in the desktop's secret service (libsecret), one per storage folder: the
// item carries the folder's canonical path as its "storage" attribute.
namespace folian::host {

class SecretServiceStore : public SecretStore {
 public:
  explicit SecretServiceStore(std::string storage);
  ~SecretServiceStore() override;

  void deviceSecret(
      std::function<void(std::optional<std::string>, std::string)> done) override;

  struct Request;

 private:
  void finish(std::optional<std::string> secret, std::string error);

  std::string storage_;
  // Callers waiting for the lookup (and, on first use, the store) in flight; they all get its
  // outcome, so two windows starting at once never make two secrets.
  std::vector<std::function<void(std::optional<std::string>, std::string)>> waiting_;
  Request* inFlight_ = nullptr;
};

}  // namespace folian::host
