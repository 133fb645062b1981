#pragma once

#include "folian/json.h"
#include "platform/shell.h"

namespace folian::host {

inline constexpr std::string_view kWindowCommand = "quarn_window";

// `quarn_window`: checks the action and the caller, performs the action on the calling window
// only, then replies with its state. On a refusal or a toolkit failure the window is left as
// it was.
void runWindowCommand(HostWindow& caller, const json::Value& args, const Reply& reply);

}  // namespace folian::host
