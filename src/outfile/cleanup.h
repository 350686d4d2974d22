#pragma once
// The temporary names to remove when an ending signal comes: the writer's
// one piece of process-wide state. A name is held from just before it is
// made until just after it is gone (renamed or unlinked); while any is
// held, SIGTERM, SIGHUP, SIGINT and SIGXFSZ (those not ignored) remove
// every held name and then end the process as the signal's default would.
#include <string>

namespace outfile::cleanup {

// A fixed number of names at once; -1 when none is free or the name is too
// long to hold. Signals are blocked from hold() to release(); a caller
// makes the name between block() and unblock().
int hold(const std::string& path);
void release(int slot);

// The ending signals blocked, then restored: what is made or renamed in
// between is never half seen by the handler.
void block();
void unblock();

}  // namespace outfile::cleanup
