#pragma once
// A forked test child ends itself when it runs past a limit, so a child that
// hangs fails its test (it dies of SIGALRM) instead of holding the parent in
// waitpid until the harness's time-out.
#include <signal.h>
#include <unistd.h>

namespace shop::testing {

inline constexpr unsigned kChildWatchdogSeconds = 45;

// Called first in the child after fork().
inline void ArmChildWatchdog(unsigned seconds = kChildWatchdogSeconds) {
  ::signal(SIGALRM, SIG_DFL);
  ::alarm(seconds);
}

}  // namespace shop::testing
