#include "Quarvex/Platform/TerminationSignals.hpp"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace quarvex {
namespace {

std::atomic<int> taken_signal{0};

[[noreturn]] void end_by(int signal_number) {
  ::signal(signal_number, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(signal_number);
  std::_Exit(128 + signal_number);  // a handler someone else installed returned
}

}  // namespace

void end_by_taken_termination_signal() {
  if (const int signal_number = taken_signal.load(); signal_number != 0) end_by(signal_number);
}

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
    taken_signal.store(signal_number);
    stop.request();
    end_by(signal_number);
  }).detach();
}

}  // namespace quarvex
