/*
 * Decides whether this process hosts a storage folder. A GApplication named by `id` tries to
 * register on the session bus; when another process already owns the name, this start's startup
 * identifier is sent there as the "present" action and claim answers kForwarded. Otherwise an
 * exclusive flock on a file in the storage folder decides between kPrimary and kBusy. Both that
 * action and a plain activation reach the callback set by onPresent through State, which the
 * signal handlers get as their user data.
 */
#include "platform/gtk/single_instance.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/instance.h"

namespace folian::host {

// The handlers hold a pointer to this, so it stays on the heap until the destructor; `lock` stays
// open for as long as the flock must be held.
struct SingleInstance::State {
  GApplication* app = nullptr;
  int lock = -1;
  std::function<void(const std::string&)> present;
};

namespace {

constexpr const char* kPresentAction = "present";

void onPresentAction(GSimpleAction*, GVariant* parameter, gpointer data) {
  auto* state = static_cast<SingleInstance::State*>(data);
  if (state->present) state->present(g_variant_get_string(parameter, nullptr));
}

// An activation through the desktop's own interface (not a second start) asks the same.
void onActivate(GApplication*, gpointer data) {
  auto* state = static_cast<SingleInstance::State*>(data);
  if (state->present) state->present("");
}

}  // namespace

SingleInstance::~SingleInstance() {
  if (state_ == nullptr) return;
  if (state_->app != nullptr) g_object_unref(state_->app);
  if (state_->lock >= 0) close(state_->lock);
  delete state_;
}

SingleInstance::Claim SingleInstance::claim(const std::string& id, const std::string& storage,
                                            const std::string& startupId, std::string& error) {
  // onPresent may have made the state first; either order leaves the handlers pointing at one
  // object.
  if (state_ == nullptr) state_ = new State;
  state_->app = g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  GSimpleAction* action = g_simple_action_new(kPresentAction, G_VARIANT_TYPE_STRING);
  g_signal_connect(action, "activate", G_CALLBACK(onPresentAction), state_);
  g_action_map_add_action(G_ACTION_MAP(state_->app), G_ACTION(action));
  g_object_unref(action);
  g_signal_connect(state_->app, "activate", G_CALLBACK(onActivate), state_);

  // Without a session bus the application registers as a plain local one.
  GError* failure = nullptr;
  if (!g_application_register(state_->app, nullptr, &failure)) {
    g_clear_error(&failure);
  } else if (g_application_get_is_remote(state_->app)) {
    // The action runs in the primary process, which hands the string to its present callback; the
    // flush writes the message out before claim returns.
    g_action_group_activate_action(G_ACTION_GROUP(state_->app), kPresentAction,
                                   g_variant_new_string(startupId.c_str()));
    if (GDBusConnection* bus = g_application_get_dbus_connection(state_->app)) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    return Claim::kForwarded;
  }

  // The bus name is per session; the lock also covers starts from another session, which
  // must not open the same web storage a second time.
  std::string path = storage + "/" + std::string(kInstanceLockName);
  // O_CLOEXEC keeps child processes from inheriting the descriptor, and with it the lock.
  state_->lock = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (state_->lock < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return Claim::kBusy;
  }
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting, which the message
  // below tells apart from other failures.
  if (flock(state_->lock, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK
                ? "Vantu Folian is already open on " + storage + " where this start cannot reach it"
                : "cannot lock " + path + ": " + std::strerror(errno);
    return Claim::kBusy;
  }
  return Claim::kPrimary;
}

void SingleInstance::onPresent(std::function<void(const std::string& startupId)> present) {
  if (state_ == nullptr) state_ = new State;
  state_->present = std::move(present);
}

}  // namespace folian::host
