#pragma once

#include <string>
#include <vector>

// Qt aborts the whole process when its platform plugin cannot reach the display, so
// the display is tried first. Returns the one line to print when there is no display
// the window could open on, else an empty text; platformArguments may then get
// "-platform xcb" (or "wayland") to keep Qt away from a stale one of the two.
std::string CheckDisplay(std::vector<std::string> &platformArguments);
