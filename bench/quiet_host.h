// A host for the benchmarks' direct calls into the module's code: it shows
// nothing, answers every key wait at once and never sleeps, so that only the
// module's own work is timed.
#pragma once

#include "host/host.h"

namespace dos {
class Machine;
}

// Binds a quiet host over `machine` for the module's code.
void BindQuietHost(dos::Machine& machine);
