#pragma once

// SIGINT and SIGTERM as events of a program that must end at a safe point, instead
// of ending the process wherever it stands (the CLI's backup, the desktop program).

#include "foundation/unique_fd.h"

namespace zorvane {

// Before any thread starts, so that every thread inherits the mask and none of them is
// ended by either signal: an inherited "ignore" (as a script's background job has for
// SIGINT) becomes the default again, and both are held back.
void HoldInterrupts();

// Readable once a held SIGINT or SIGTERM arrived (a signalfd); closed when none can be had.
UniqueFd InterruptFd();

// Takes one arrived signal from `fd`; its number, or 0 when none was there.
int TakeInterrupt(int fd);

}  // namespace zorvane
