#pragma once

#include <functional>

// SIGTERM, SIGINT and SIGHUP close the main window like its close box does, so a
// logout or Ctrl+C in the terminal still writes the settings.
// Install early (a signal that arrives before the handler runs is kept), then
// connect once the application object exists, before any window can open a box.
void InstallTerminationSignals();
void OnTerminationSignal(std::function<void()> handler);
