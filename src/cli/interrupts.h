#pragma once

// SIGINT and SIGTERM as events of a verb that must end at a safe point (backup), instead
// of ending the process wherever it stands.

#include "foundation/unique_fd.h"

namespace zorvane::cli {

// Before any thread starts, so that every thread inherits the mask and none of them is
// ended by either signal: an inherited "ignore" (as a script's background job has for
// SIGINT) becomes the default again, and both are held back.
void HoldInterrupts();

// Readable once a held SIGINT or SIGTERM arrived (a signalfd); closed when none can be had.
UniqueFd InterruptFd();

// Takes one arrived signal from `fd`; its number, or 0 when none was there.
int TakeInterrupt(int fd);

}  // namespace zorvane::cli
