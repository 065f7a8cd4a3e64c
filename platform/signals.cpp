/*
 * Gathers SIGINT, SIGTERM and SIGHUP in one set and blocks it for a scope, then restores the
 * thread's earlier mask, so scopes nest.
 */
#include "platform/signals.h"

#include <initializer_list>

namespace gfxkit {

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
  return set;
}

SignalsHeld::SignalsHeld() {
  const sigset_t held = endingSignals();
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

SignalsHeld::~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace gfxkit
