#include "Quarvex/Platform/TerminationSignals.hpp"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace quarvex {

void stop_children_on_termination_signals(StopSignal& stop) {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    // One ignored from the start (nohup, a background job of a script) stays ignored.
    struct sigaction inherited {};
    if (sigaction(signal_number, nullptr, &inherited) == 0 && inherited.sa_handler != SIG_IGN) {
      sigaddset(&signals, signal_number);
    }
  }
  // Blocked in every thread started from here on, so that only the waiting thread takes them.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals, &stop] {
    int signal_number = 0;
    if (sigwait(&signals, &signal_number) != 0) return;
    stop.request();
    ::signal(signal_number, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    ::raise(signal_number);
  }).detach();
}

}  // namespace quarvex
