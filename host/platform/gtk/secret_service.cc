#include "platform/gtk/secret_service.h"

#include <libsecret/secret.h>

#include "lib/bridge.h"

namespace folian::host {
namespace {

// On a desktop session the login keyring is open and answers at once. One that wants the
// user first (a locked or missing keyring brings up a prompt) or does not answer at all must
// not hold the app's start: after this long the app goes on without the secret, as on a
// desktop without a secret service.
constexpr guint kAnswerWaitSeconds = 8;

const SecretSchema* deviceSecretSchema() {
  static const SecretSchema schema = {
      "com.quarn.folian.DeviceSecret",
      SECRET_SCHEMA_NONE,
      {{"storage", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

bool isSecretText(const char* text) {
  std::string_view value(text);
  if (value.size() != 64) return false;
  for (char c : value) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string errorText(GError* error) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

}  // namespace

// One lookup-then-store round. It outlives the store object only while the loop still runs
// its callbacks, so it checks `owner` before reporting.
struct SecretServiceStore::Request {
  explicit Request(SecretServiceStore* store) : owner(store) {}

  SecretServiceStore* owner;
  GCancellable* cancellable = g_cancellable_new();
  guint timer = 0;
  std::string fresh;

  ~Request() {
    if (timer != 0) g_source_remove(timer);
    g_object_unref(cancellable);
  }

  void report(std::optional<std::string> secret, std::string error) {
    if (owner != nullptr) owner->finish(std::move(secret), std::move(error));
    delete this;
  }

  static gboolean onTimeout(gpointer data) {
    auto* self = static_cast<Request*>(data);
    self->timer = 0;
    g_cancellable_cancel(self->cancellable);
    return G_SOURCE_REMOVE;
  }

  static void onStored(GObject*, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Request*>(data);
    GError* error = nullptr;
    if (!secret_password_store_finish(result, &error)) {
      return self->report(std::nullopt, errorText(error));
    }
    self->report(self->fresh, "");
  }

  static void onLookup(GObject*, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Request*>(data);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_finish(result, &error);
    if (error != nullptr) return self->report(std::nullopt, errorText(error));
    if (self->owner == nullptr) {
      secret_password_free(found);
      return self->report(std::nullopt, "the host is ending");
    }
    if (found != nullptr) {
      bool usable = isSecretText(found);
      std::string secret(found);
      secret_password_free(found);
      if (usable) return self->report(secret, "");
      // Not ours to repair: replacing it would strand whatever was wrapped with it.
      return self->report(std::nullopt, "the stored device secret is not in the expected form");
    }
    self->fresh = newBridgeNonce() + newBridgeNonce();
    std::string label = "Vantu Folian device key for " + self->owner->storage_;
    secret_password_store(deviceSecretSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                          self->fresh.c_str(), self->cancellable, onStored, self, "storage",
                          self->owner->storage_.c_str(), nullptr);
  }
};

SecretServiceStore::SecretServiceStore(std::string storage) : storage_(std::move(storage)) {}

SecretServiceStore::~SecretServiceStore() {
  if (inFlight_ != nullptr) {
    inFlight_->owner = nullptr;
    g_cancellable_cancel(inFlight_->cancellable);
  }
}

void SecretServiceStore::deviceSecret(
    std::function<void(std::optional<std::string>, std::string)> done) {
  waiting_.push_back(std::move(done));
  if (inFlight_ != nullptr) return;
  inFlight_ = new Request(this);
  inFlight_->timer = g_timeout_add_seconds(kAnswerWaitSeconds, Request::onTimeout, inFlight_);
  secret_password_lookup(deviceSecretSchema(), inFlight_->cancellable, Request::onLookup,
                         inFlight_, "storage", storage_.c_str(), nullptr);
}

void SecretServiceStore::finish(std::optional<std::string> secret, std::string error) {
  inFlight_ = nullptr;
  std::vector<std::function<void(std::optional<std::string>, std::string)>> waiting;
  waiting.swap(waiting_);
  for (auto& done : waiting) done(secret, error);
}

}  // namespace folian::host
