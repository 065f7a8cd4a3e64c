#pragma once
// The signals that end a program of the suite (Ctrl-C, a kill, a closed terminal). The files
// layer removes its temporary outputs when one comes; the steps that make, rename or remove such
// a file hold them off, and so do the helper threads for their whole life, so that the signals
// always land on a thread that holds them off around its steps.
#include <signal.h>

namespace gfxkit {

// The signals, as a set.
sigset_t endingSignals();

// Holds off the ending signals on this thread while it lives; a thread started meanwhile holds
// them off for good (it inherits the mask it is made under).
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace gfxkit
