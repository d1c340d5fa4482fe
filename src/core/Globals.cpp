/*
 * Definitions of the process-wide lock, the last address and the two shared documents.
 */
#include "core/Globals.h"

std::mutex ResultLock;
QString LastAddress;
DocumentRef SettingsDocument;
DocumentRef ZonesDocument;
