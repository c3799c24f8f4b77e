#pragma once
// Ctrl-C, a closed terminal or a plain kill end Quarvex, but not its children: each leads a
// process group of its own, out of the terminal's reach. This ends them first.
#include "Quarvex/Platform/StopSignal.hpp"

namespace quarvex {

// SIGINT, SIGTERM and SIGHUP ask `stop` to stop (which kills the running child's group), then end
// the process as the signal would have; one that was ignored when we started stays ignored.
// Call once, before any other thread starts.
void stop_children_on_termination_signals(StopSignal& stop);

}  // namespace quarvex
