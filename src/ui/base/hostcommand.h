#pragma once
// The sender of host commands: finds the host's main window by "MainHandle"
// and delivers the command event to it (it needs widgets to find the window).
#include "host/hostcommand.h"

namespace sds {

// Sends a command to the host's main window. An empty "MainHandle" counts as
// "0": the command goes to nobody, without error. Returns true when a window
// received it.
bool SendHostCommand(const QString& command);

} // namespace sds
