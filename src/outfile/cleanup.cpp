#include "outfile/cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace outfile::cleanup {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGXFSZ};
constexpr int kSlots = 8;

// Each slot's name, written only while the signals are blocked; `used`
// tells the handler which to remove.
char names[kSlots][PATH_MAX];
volatile sig_atomic_t used[kSlots];
bool installed = false;
sigset_t saved;

extern "C" void on_signal(int sig) {
  for (int k = 0; k < kSlots; ++k)
    if (used[k]) unlink(names[k]);
  // The default action, once this handler returns: the signal is blocked
  // here, so the raise is delivered then.
  signal(sig, SIG_DFL);
  raise(sig);
}

void install() {
  if (installed) return;
  installed = true;
  for (int sig : kSignals) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;  // ignored stays ignored
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigfillset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

}  // namespace

void block() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kSignals) sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, &saved);
}

void unblock() { sigprocmask(SIG_SETMASK, &saved, nullptr); }

int hold(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  install();
  for (int k = 0; k < kSlots; ++k) {
    if (used[k]) continue;
    std::memcpy(names[k], path.c_str(), path.size() + 1);
    used[k] = 1;
    return k;
  }
  return -1;
}

void release(int slot) {
  if (slot >= 0 && slot < kSlots) used[slot] = 0;
}

}  // namespace outfile::cleanup
