/*
 * Runs the app's windows on GTK with WebKitGTK. start sets up one shared web context with the app
 * scheme, notification permissions, download handling and optional automation. run creates the
 * main window and enters the GTK main loop, which ends when the last window is destroyed. Each
 * GtkHostWindow pairs an undecorated GtkWindow with a web view whose content manager injects the
 * bridge and chrome scripts and passes bridge messages to the delegate, replying later. Windows
 * add themselves to the shared State's list, remove themselves on destroy and delete themselves on
 * idle. The main window also restores its geometry from the data directory and saves it after a
 * delay.
 */
#include "platform/gtk/gtk_shell.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <vector>

#include "lib/bridge.h"
#include "lib/origin.h"
#include "lib/paths.h"
#include "lib/settings.h"
#include "lib/window_geometry.h"
#include "window/chrome_script.h"

namespace folian::host {
namespace {

// How long a maximize or restore may take before the reply reports whatever state the window
// is in; some window managers ignore the request.
constexpr guint kStateChangeWaitMs = 1500;
// Moves and resizes come in bursts; the kept geometry is written once a burst is over.
constexpr guint kGeometrySaveDelayMs = 400;

class GtkHostWindow;

}  // namespace

// Shared by the shell and every window; windows holds raw pointers to self-owned windows.
// mainClaimedByAutomation makes the main view go to an automation session once only.
struct GtkShell::State {
  ShellDelegate* delegate = nullptr;
  GtkShellOptions options;
  WebKitWebContext* context = nullptr;
  std::vector<GtkHostWindow*> windows;
  bool mainClaimedByAutomation = false;
  std::string chromeScript;
};

namespace {

// A maximize or restore caller still waiting; done gets an error or nothing, and the maximised
// state found when settled.
struct PendingToggle {
  std::function<void(ShellError, bool)> done;
};

// Created with new and never deleted by its creator; the object deletes itself on idle after its
// GtkWindow is destroyed.
class GtkHostWindow : public HostWindow {
 public:
  GtkHostWindow(GtkShell::State& shell, const WindowSettings& settings)
      : shell_(shell), label_(settings.label), nonce_(newBridgeNonce()) {
    // The content manager with its scripts is built first because the view takes it as a
    // construction property.
    manager_ = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(
        manager_, std::string(kBridgeChannel).c_str(), nullptr);
    // The reply signal is detailed with the channel name, so only messages on the bridge channel
    // reach onMessage.
    std::string signal = "script-message-with-reply-received::" + std::string(kBridgeChannel);
    g_signal_connect(manager_, signal.c_str(), G_CALLBACK(onMessage), this);
    // Each window's bridge script carries that window's own nonce, which bridgeNonce() returns.
    addScript(bridgeScript(nonce_));
    addScript(shell.chromeScript);
    WebKitUserStyleSheet* style = webkit_user_style_sheet_new(
        std::string(chromeStyleSheet()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_STYLE_LEVEL_AUTHOR, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(manager_, style);
    webkit_user_style_sheet_unref(style);

    WebKitSettings* webSettings = webkit_settings_new();
    // Together with onCreate returning null and new-window decisions being ignored, pages cannot
    // open windows themselves.
    webkit_settings_set_javascript_can_open_windows_automatically(webSettings, FALSE);
    webkit_settings_set_enable_developer_extras(webSettings, shell.options.automation);
    view_ = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", shell.context, "user-content-manager", manager_,
        "settings", webSettings, "is-controlled-by-automation", shell.options.automation, nullptr));
    g_object_unref(webSettings);

    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, settings.title.c_str());
    // Without decorations the page draws the window chrome and asks for moves and resizes through
    // beginMove and beginResize.
    gtk_window_set_decorated(window_, FALSE);
    gtk_window_set_icon_name(window_, std::string(kApplicationId).c_str());
    gtk_window_set_default_size(window_, settings.width, settings.height);
    GdkGeometry geometry{};
    geometry.min_width = settings.minWidth;
    geometry.min_height = settings.minHeight;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // The main window comes back where it was left, within the screens there are now.
    if (label_ == kMainWindowLabel && !shell.options.dataDirectory.empty()) {
      // geometryPath_ is set only here, so other windows, and a main window without a data
      // directory, never save geometry.
      geometryPath_ = shell.options.dataDirectory + "/" + std::string(kWindowGeometryFile);
      // Runs before the window is shown, so the restored default size and position apply when it
      // first appears.
      restoreGeometry(settings);
      g_signal_connect(window_, "configure-event", G_CALLBACK(onConfigure), this);
    }

    g_signal_connect(window_, "delete-event", G_CALLBACK(onDeleteEvent), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(onDestroy), this);
    // Connected after GTK's own handler, so GTK has handled the state change before settlePending
    // reads isMaximized.
    g_signal_connect_after(window_, "window-state-event", G_CALLBACK(onWindowState), this);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(onButtonPress), this);
    g_signal_connect(view_, "button-release-event", G_CALLBACK(onButtonRelease), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(view_, "create", G_CALLBACK(onCreate), this);
    g_signal_connect(view_, "close", G_CALLBACK(onPageClose), this);
    g_signal_connect(view_, "permission-request", G_CALLBACK(onPermissionRequest), this);
    if (shell.options.automation)
      g_signal_connect(view_, "show-notification", G_CALLBACK(onShowNotification), this);

    // Registered before the load and the first show; onDestroy removes it again.
    shell_.windows.push_back(this);
    webkit_web_view_load_uri(view_, settings.url.c_str());
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
  }

  // Drops the reference taken by webkit_user_content_manager_new; the view and window went with
  // the GtkWindow's destruction.
  ~GtkHostWindow() override { g_object_unref(manager_); }

  const std::string& label() const override { return label_; }
  const std::string& bridgeNonce() const override { return nonce_; }
  WebKitWebView* view() const { return view_; }

  // Nothing once destroyed or while the view has no URI yet.
  std::optional<std::string> currentUrl() const override {
    if (destroyed_) return std::nullopt;
    const char* uri = webkit_web_view_get_uri(view_);
    if (uri == nullptr) return std::nullopt;
    return std::string(uri);
  }

  bool isMaximized() const override { return !destroyed_ && gtk_window_is_maximized(window_); }

  ShellError minimize() override {
    gtk_window_iconify(window_);
    return std::nullopt;
  }

  // Asks for the opposite of the current state. If GTK already reports it, the caller is answered
  // at once. Otherwise the callback is queued behind one shared timeout, and repeated toggles
  // reuse the running timer. A window-state-event with a maximise change, or the timeout, settles
  // every queued callback with the state at that moment.
  void toggleMaximize(std::function<void(ShellError, bool)> done) override {
    bool target = !isMaximized();
    if (target) {
      gtk_window_maximize(window_);
    } else {
      gtk_window_unmaximize(window_);
    }
    if (isMaximized() == target) return done(std::nullopt, target);
    pending_.push_back({std::move(done)});
    if (waitSource_ == 0) waitSource_ = g_timeout_add(kStateChangeWaitMs, onWaitOver, this);
  }

  // Without a button held (a quick click released before the request arrived) a move or resize
  // would end at once, so nothing is started.
  ShellError beginMove() override {
    if (!pressed_) return std::nullopt;
    // Uses the root coordinates, button and time of the recorded press; clearing pressed_
    // afterwards stops a second request from reusing that press.
    gtk_window_begin_move_drag(window_, pressButton_, pressX_, pressY_, pressTime_);
    pressed_ = false;
    return std::nullopt;
  }

  ShellError beginResize(WindowEdge edge) override {
    if (!pressed_) return std::nullopt;
    // Indexed by WindowEdge's integer value, so this order must match WindowEdge's enumerators.
    static constexpr GdkWindowEdge kEdges[] = {
        GDK_WINDOW_EDGE_NORTH,      GDK_WINDOW_EDGE_SOUTH,      GDK_WINDOW_EDGE_EAST,
        GDK_WINDOW_EDGE_WEST,       GDK_WINDOW_EDGE_NORTH_EAST, GDK_WINDOW_EDGE_NORTH_WEST,
        GDK_WINDOW_EDGE_SOUTH_EAST, GDK_WINDOW_EDGE_SOUTH_WEST};
    gtk_window_begin_resize_drag(window_, kEdges[static_cast<int>(edge)], pressButton_, pressX_,
                                 pressY_, pressTime_);
    pressed_ = false;
    return std::nullopt;
  }

  void present(const std::string& startupId) {
    if (destroyed_) return;
    // Carries the launcher's user time, so the window manager lets the window take the focus.
    if (!startupId.empty()) gtk_window_set_startup_id(window_, startupId.c_str());
    gtk_window_present(window_);
  }

  // The rest of the teardown happens in onDestroy, which the destruction triggers.
  void destroy() override {
    if (!destroyed_) gtk_widget_destroy(GTK_WIDGET(window_));
  }

 private:
  // Injected into the top frame only, at document start, so it runs before the page's own scripts;
  // the manager keeps its own reference.
  void addScript(const std::string& source) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager_, script);
    webkit_user_script_unref(script);
  }

  // Any failure (no file, invalid text, no monitors) returns early and leaves the settings'
  // default size and the window manager's placement.
  void restoreGeometry(const WindowSettings& settings) {
    gchar* text = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(geometryPath_.c_str(), &text, &length, nullptr)) return;
    std::optional<WindowGeometry> kept = readWindowGeometry(std::string_view(text, length));
    g_free(text);
    if (!kept) return;
    std::vector<Rect> areas;
    GdkDisplay* display = gdk_display_get_default();
    // Without a display there are no work areas, and placeOnScreens then gives nothing.
    int monitors = display == nullptr ? 0 : gdk_display_get_n_monitors(display);
    for (int i = 0; i < monitors; ++i) {
      GdkRectangle area;
      gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
      areas.push_back({area.x, area.y, area.width, area.height});
    }
    std::optional<Rect> placed =
        placeOnScreens(kept->frame, areas, settings.minWidth, settings.minHeight);
    if (!placed) return;
    // Seeds the saved values so a save before any configure-event writes the restored frame;
    // saveGeometry skips a zero size.
    normal_ = *placed;
    maximized_ = kept->maximized;
    gtk_window_set_default_size(window_, placed->width, placed->height);
    gtk_window_move(window_, placed->x, placed->y);
    // Maximised after the normal frame is set, so restoring later returns to the placed frame.
    if (kept->maximized) gtk_window_maximize(window_);
  }

  // Only one timer runs at a time; later moves just update normal_, and the timer writes what
  // normal_ holds 400 ms after the first one.
  void scheduleGeometrySave() {
    if (geometryPath_.empty() || saveSource_ != 0) return;
    saveSource_ = g_timeout_add(kGeometrySaveDelayMs, onSaveGeometry, this);
  }

  // Writes the kept geometry through a temporary file, so a crash never leaves half a file.
  void saveGeometry() {
    // A direct save, as from onDestroy, cancels the waiting timer so the same state is not written
    // twice.
    if (saveSource_ != 0) {
      g_source_remove(saveSource_);
      saveSource_ = 0;
    }
    // Nothing is written for windows without a path or before any frame is known.
    if (geometryPath_.empty() || normal_.width <= 0 || normal_.height <= 0) return;
    std::string text = writeWindowGeometry({normal_, maximized_});
    g_file_set_contents(geometryPath_.c_str(), text.c_str(), static_cast<gssize>(text.size()),
                        nullptr);
  }

  static gboolean onSaveGeometry(gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    // Cleared before saving so saveGeometry does not remove the source now dispatching; returning
    // G_SOURCE_REMOVE ends it.
    self->saveSource_ = 0;
    self->saveGeometry();
    return G_SOURCE_REMOVE;
  }

  // The frame is taken only while the window is neither maximised nor minimised, so a
  // maximised window restores to the size it had before.
  static gboolean onConfigure(GtkWidget*, GdkEventConfigure*, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(self->window_));
    // Before the window is realised there is no GdkWindow, and the state counts as normal.
    GdkWindowState state = gdk == nullptr ? GdkWindowState(0) : gdk_window_get_state(gdk);
    if (state &
        (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED)) {
      return FALSE;
    }
    gint x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(self->window_, &x, &y);
    gtk_window_get_size(self->window_, &width, &height);
    self->normal_ = {x, y, width, height};
    self->scheduleGeometrySave();
    return FALSE;
  }

  // Swapping the queue out before calling back lets a callback start a new toggle into an empty
  // queue. Callbacks get an error only when the window is gone.
  void settlePending() {
    if (waitSource_ != 0) {
      g_source_remove(waitSource_);
      waitSource_ = 0;
    }
    std::vector<PendingToggle> pending;
    pending.swap(pending_);
    bool maximized = isMaximized();
    for (PendingToggle& toggle : pending) {
      toggle.done(destroyed_ ? ShellError("The window was closed") : std::nullopt, maximized);
    }
  }

  // Closing is handed to the page by running kCloseRequestScript; nothing here destroys the
  // window.
  void raiseCloseRequest() {
    std::string script(kCloseRequestScript);
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }

  static gboolean onWaitOver(gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    // Cleared before settlePending so it does not remove the source now dispatching.
    self->waitSource_ = 0;
    self->settlePending();
    return G_SOURCE_REMOVE;
  }

  static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<GtkHostWindow*>(data)->raiseCloseRequest();
    // TRUE stops GTK's default handling, so the window manager's close button does not destroy the
    // window.
    return TRUE;
  }

  // A page asking to close is treated like the window manager's close button.
  static void onPageClose(WebKitWebView*, gpointer data) {
    static_cast<GtkHostWindow*>(data)->raiseCloseRequest();
  }

  // destroyed_ is set first so currentUrl, isMaximized and the settled callbacks all see a closed
  // window. Then the last frame is saved, the handlers are disconnected and the waiting toggles
  // are answered. The window leaves the shared list and the delegate is told.
  static void onDestroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    self->destroyed_ = true;
    self->saveGeometry();
    // The webview and its content manager may outlive this object.
    g_signal_handlers_disconnect_by_data(self->view_, self);
    g_signal_handlers_disconnect_by_data(self->manager_, self);
    self->settlePending();
    auto& windows = self->shell_.windows;
    windows.erase(std::remove(windows.begin(), windows.end(), self), windows.end());
    self->shell_.delegate->windowDestroyed(self->label_);
    // The last window ends gtk_main, so GtkShell::run returns.
    if (windows.empty()) gtk_main_quit();
    // Replies still held by the page's engine keep their own references; the window object
    // goes once GTK is done with its signal emission.
    g_idle_add(
        [](gpointer window) -> gboolean {
          delete static_cast<GtkHostWindow*>(window);
          return G_SOURCE_REMOVE;
        },
        self);
  }

  // Only changes to the maximised bit matter: they update the saved flag, schedule a save and
  // settle any waiting toggles.
  static gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
      self->maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
      self->scheduleGeometrySave();
      if (!self->pending_.empty()) self->settlePending();
    }
    return FALSE;
  }

  static gboolean onButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    // Double- and triple-click events are skipped; only a plain press records the button, root
    // position and time for a later drag.
    if (event->type == GDK_BUTTON_PRESS) {
      self->pressed_ = true;
      self->pressButton_ = static_cast<gint>(event->button);
      self->pressX_ = static_cast<gint>(event->x_root);
      self->pressY_ = static_cast<gint>(event->y_root);
      self->pressTime_ = event->time;
    }
    // FALSE lets the page still receive the click.
    return FALSE;
  }

  // A move or resize starts only while the button that went down is still held.
  static gboolean onButtonRelease(GtkWidget*, GdkEventButton*, gpointer data) {
    static_cast<GtkHostWindow*>(data)->pressed_ = false;
    return FALSE;
  }

  // New-window requests are refused, and navigations need the delegate's consent. Other decision
  // types, such as responses, keep WebKit's default.
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri == nullptr || !self->shell_.delegate->allowNavigation(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }

  static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;  // pages get new windows only through the note-window command
  }

  // Only notification requests from a page on the app origin are granted; every other request is
  // denied, and TRUE marks it handled.
  static gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request,
                                      gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    std::optional<std::string> url = self->currentUrl();
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) && url && isAppOrigin(*url)) {
      webkit_permission_request_allow(request);
    } else {
      webkit_permission_request_deny(request);
    }
    return TRUE;
  }

  // Under a WebDriver the page hears of each notification shown, which the
  // platform then shows as usual.
  static gboolean onShowNotification(WebKitWebView* view, WebKitNotification* notification,
                                     gpointer) {
    // WebKit may give null strings, which become empty ones.
    auto text = [](const gchar* s) { return std::string(s != nullptr ? s : ""); };
    std::string script = notificationShownScript(text(webkit_notification_get_title(notification)),
                                                 text(webkit_notification_get_body(notification)),
                                                 text(webkit_notification_get_tag(notification)));
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
    return FALSE;
  }

  // Refs on the reply and the JS context let the answer be given after this handler returns. Each
  // call of answer drops both refs, so it must run exactly once.
  static gboolean onMessage(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    webkit_script_message_reply_ref(reply);
    JSCContext* context = jsc_value_get_context(value);
    g_object_ref(context);
    // Replies once, also when the window is gone by then.
    auto answer = [reply, context](bool ok, std::string text) {
      std::string body = bridgeReply(ok, text);
      JSCValue* result = jsc_value_new_string(context, body.c_str());
      webkit_script_message_reply_return_value(reply, result);
      g_object_unref(result);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    // A non-string message is answered with an error and never reaches the delegate.
    if (!jsc_value_is_string(value)) {
      answer(false, "Only the top frame of an app window can call the host");
      return TRUE;
    }
    char* text = jsc_value_to_string(value);
    std::string message(text);
    g_free(text);
    // The delegate gets the answer callback by value and may call it later.
    self->shell_.delegate->invoke(*self, message, answer);
    return TRUE;
  }

  GtkShell::State& shell_;
  std::string label_;
  std::string nonce_;
  WebKitUserContentManager* manager_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWindow* window_ = nullptr;
  bool destroyed_ = false;
  std::vector<PendingToggle> pending_;
  guint waitSource_ = 0;
  bool pressed_ = false;
  // Defaults give a primary button and the current time until a press is recorded.
  gint pressButton_ = 1;
  gint pressX_ = 0;
  gint pressY_ = 0;
  guint32 pressTime_ = GDK_CURRENT_TIME;
  // The kept geometry of the main window; empty path for other windows.
  std::string geometryPath_;
  // Zero-sized until a restore or a configure-event fills it.
  Rect normal_;
  bool maximized_ = false;
  guint saveSource_ = 0;
};

// Copies the delegate's body into GBytes, so the stream does not depend on answer outliving this
// call. The reason phrase is "OK" only for 200; every other status is labelled "Not Found".
void answerSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<GtkShell::State*>(data);
  AssetResponse answer = state->delegate->answerRequest(webkit_uri_scheme_request_get_uri(request));
  gsize size = answer.body.size();
  GBytes* bytes = g_bytes_new_take(g_memdup2(answer.body.data(), size), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status),
                                        answer.status == 200 ? "OK" : "Not Found");
  // The content type is set both on the response and among its HTTP headers.
  webkit_uri_scheme_response_set_content_type(response, answer.contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.contentType.c_str());
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Pre-grants notifications to the app origin's root, so app pages have the permission without
// asking.
void onInitializeNotificationPermissions(WebKitWebContext* context, gpointer) {
  std::string root = appUrl("");
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(root.c_str());
  GList* allowed = g_list_append(nullptr, origin);
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free(allowed);
  webkit_security_origin_unref(origin);
}

// Uses the user's download folder, or ~/Downloads without one, creating it with owner-only rights.
// downloadTarget chooses the path, given an existence test. A path that cannot become a file URI
// cancels the download.
gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer) {
  const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::string folder =
      special != nullptr ? std::string(special) : std::string(g_get_home_dir()) + "/Downloads";
  g_mkdir_with_parents(folder.c_str(), 0700);
  std::string path = downloadTarget(
      folder, suggested != nullptr ? suggested : "",
      [](const std::string& p) { return g_file_test(p.c_str(), G_FILE_TEST_EXISTS); });
  char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // Overwrites are refused, so an existing file is never replaced.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

// Key under which the failure message is kept on the download object, from failed to finished.
constexpr const char* kDownloadFailure = "quarn-download-failure";

void onDownloadFailed(WebKitDownload* download, GError* error, gpointer) {
  // The copied message is freed with the download object.
  g_object_set_data_full(G_OBJECT(download), kDownloadFailure,
                         g_strdup(error != nullptr ? error->message : "The download failed"),
                         g_free);
}

// Tells the page that started a download where the file went, or why it did not arrive, with
// the window event "quarn-download" whose detail is {ok, name, folder} or {ok, name, error}.
void onDownloadFinished(WebKitDownload* download, gpointer) {
  // A download not tied to a view tells no page.
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (view == nullptr) return;
  std::string name;
  std::string folder;
  const char* destination = webkit_download_get_destination(download);
  if (destination != nullptr) {
    // name and folder stay empty when there is no destination or it is not a file URI.
    if (char* path = g_filename_from_uri(destination, nullptr, nullptr)) {
      char* base = g_path_get_basename(path);
      char* dir = g_path_get_dirname(path);
      name = base;
      folder = dir;
      g_free(base);
      g_free(dir);
      g_free(path);
    }
  }
  const auto* failure =
      static_cast<const char*>(g_object_get_data(G_OBJECT(download), kDownloadFailure));
  // Example: a saved file gives {"ok":true,"name":"a.pdf","folder":"/home/u/Downloads"}.
  json::Value detail =
      failure == nullptr
          ? json::Value::object({{"ok", true}, {"name", name}, {"folder", folder}})
          : json::Value::object({{"ok", false}, {"name", name}, {"error", std::string(failure)}});
  std::string script =
      "window.dispatchEvent(new CustomEvent('quarn-download', {detail: " + json::write(detail) +
      "}));";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

// Each download gets the three handlers without user data.
void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(onDownloadFailed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(onDownloadFinished), nullptr);
}

// The first call returns the main window's view and marks it claimed; later calls, or a shell
// without a main window, get null.
WebKitWebView* onAutomationCreateWebView(WebKitAutomationSession*, gpointer data) {
  auto* state = static_cast<GtkShell::State*>(data);
  // The driver asks for a browsing context once per session; it gets the main window.
  for (GtkHostWindow* window : state->windows) {
    if (window->label() == kMainWindowLabel && !state->mainClaimedByAutomation) {
      state->mainClaimedByAutomation = true;
      return window->view();
    }
  }
  return nullptr;
}

// The name and version the automation session reports come from the product name and version
// macros.
void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(kProductName).c_str());
  webkit_application_info_set_version(info, FOLIAN_VERSION_MAJOR, FOLIAN_VERSION_MINOR,
                                      FOLIAN_VERSION_PATCH);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateWebView), data);
}

}  // namespace

GtkShell::GtkShell(ShellDelegate& delegate, GtkShellOptions options)
    : state_(std::make_unique<State>()) {
  state_->delegate = &delegate;
  state_->options = std::move(options);
  state_->chromeScript = chromeScript(kProductName);
}

// The context exists only once start has succeeded.
GtkShell::~GtkShell() {
  if (state_->context != nullptr) g_object_unref(state_->context);
}

// Must succeed before run. It fails only without a display, setting the message; the context takes
// its own reference on the data manager.
bool GtkShell::start(std::string& error) {
  g_set_prgname(std::string(kApplicationId).c_str());
  g_set_application_name(std::string(kProductName).c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    error = "no display to open windows on";
    return false;
  }
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", state_->options.dataDirectory.c_str(), "base-cache-directory",
      state_->options.cacheDirectory.c_str(), nullptr);
  state_->context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  WebKitWebContext* context = state_->context;
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  std::string scheme(kAppScheme);
  // The handler receives state_, which stays valid for the shell's lifetime.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), answerSchemeRequest, state_.get(),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Marking the scheme secure and CORS-enabled lets app pages use secure-context features and
  // cross-origin requests to it.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  g_signal_connect(context, "initialize-notification-permissions",
                   G_CALLBACK(onInitializeNotificationPermissions), nullptr);
  g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
  if (state_->options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), state_.get());
  }
  return true;
}

// Blocks until the last window is destroyed.
void GtkShell::run(const WindowSettings& mainWindow) {
  // Created before the loop runs, so a driver that connects early finds it.
  new GtkHostWindow(*state_, mainWindow);
  gtk_main();
}

// Prefers the main window, else the most recently added one; does nothing without windows.
void GtkShell::present(const std::string& startupId) {
  const auto& windows = state_->windows;
  if (windows.empty()) return;
  auto main = std::find_if(windows.begin(), windows.end(), [](GtkHostWindow* window) {
    return window->label() == kMainWindowLabel;
  });
  (main != windows.end() ? *main : windows.back())->present(startupId);
}

// The job owns a copy of the settings and the callback until the idle runs; done always gets no
// error once the window is created.
void GtkShell::createWindow(const WindowSettings& settings, std::function<void(ShellError)> done) {
  struct Job {
    State* state;
    WindowSettings settings;
    std::function<void(ShellError)> done;
  };
  // The reply is sent from the event loop once the window exists, so the calling page's
  // message handler returns at once.
  auto* job = new Job{state_.get(), settings, std::move(done)};
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        new GtkHostWindow(*job->state, job->settings);
        job->done(std::nullopt);
        delete job;
        return G_SOURCE_REMOVE;
      },
      job);
}

}  // namespace folian::host
