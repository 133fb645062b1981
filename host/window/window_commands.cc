/*
 * Validates a window action from the caller's arguments, checks that the caller is a local app
 * window, then performs the action on that window and replies once with its maximized state or an
 * error.
 */
#include "window/window_commands.h"

#include "lib/origin.h"

namespace folian::host {

void runWindowCommand(HostWindow& caller, const json::Value& args, const Reply& reply) {
  ParsedWindowAction parsed = parseWindowAction(args);
  // A malformed action is refused with the parser's own message before the caller is checked.
  if (!parsed.action) return reply(false, parsed.error);
  std::optional<std::string> url = caller.currentUrl();
  if (!isAppWindowLabel(caller.label()) || !url || !isAppOrigin(*url)) {
    return reply(false, "Only a local app window can control its own frame");
  }
  WindowAction action = *parsed.action;
  ShellError error;
  switch (action) {
    case WindowAction::state:
      break;
    case WindowAction::minimize:
      error = caller.minimize();
      break;
    case WindowAction::toggleMaximize: {
      // The reply is sent from the callback, so returning here avoids a second reply.
      caller.toggleMaximize([reply](ShellError failed, bool maximized) {
        if (failed) return reply(false, *failed);
        reply(true, windowStateReply(maximized));
      });
      return;
    }
    case WindowAction::close: {
      // Read before destroy, because the window cannot be queried afterwards.
      bool maximized = caller.isMaximized();
      caller.destroy();
      return reply(true, windowStateReply(maximized));
    }
    case WindowAction::drag:
      error = caller.beginMove();
      break;
    default:
      // Any other action is handled as a resize from the edge it maps to.
      error = caller.beginResize(*resizeEdgeOf(action));
      break;
  }
  if (error) return reply(false, *error);
  reply(true, windowStateReply(caller.isMaximized()));
}

}  // namespace folian::host
