#pragma once
// Ctrl-C, a closed terminal or a plain kill end Quarvex, but not its children: each leads a
// process group of its own, out of the terminal's reach. This ends them first.
#include "Quarvex/Platform/StopSignal.hpp"

namespace quarvex {

// SIGINT, SIGTERM and SIGHUP ask `stop` to stop (which kills the running child's group), then end
// the process as the signal would have; one that was ignored when we started stays ignored.
// Call once, before any other thread starts.
void stop_children_on_termination_signals(StopSignal& stop);
// When such a signal was taken, ends the process as it would have (before the waiting thread's own
// end if the stopped command finished first); otherwise returns.
void end_by_taken_termination_signal();

}  // namespace quarvex
