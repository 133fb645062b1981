#pragma once

#include <functional>
#include <string>

// One host per storage folder, on the session bus and with a lock file in the folder.
namespace folian::host {

class SingleInstance {
 public:
  enum class Claim {
    kPrimary,    // this process runs the app on the storage
    kForwarded,  // another process does; it was asked to bring its window forward
    kBusy,       // another process does and could not be reached (no shared session bus)
  };

  SingleInstance() = default;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  ~SingleInstance();

  // Registers `id` on the session bus and takes the storage folder's lock. When another
  // process holds the name, hands it `startupId` (the launcher's startup notification, may be
  // empty) and answers kForwarded; when the lock is held, kBusy. Without a session bus the lock
  // alone decides. `error` explains kBusy or a failure to take the lock (then kBusy too).
  Claim claim(const std::string& id, const std::string& storage, const std::string& startupId,
              std::string& error);

  // What a later start on the same storage asks for, run on the UI thread with its startup
  // notification identifier. Set before the event loop runs.
  void onPresent(std::function<void(const std::string& startupId)> present);

  struct State;

 private:
  State* state_ = nullptr;
};

}  // namespace folian::host
