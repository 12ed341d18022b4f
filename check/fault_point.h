// Fault points at the step boundaries of filing and after the transfer: a test build replaces
// FaultPoint with one that kills the process at the step its environment
// names, so that a crash table can stop a run at each boundary. The module's
// own FaultPoint does nothing.
#pragma once

#include <cstdint>

// `step`: the FilingStep just made durable, 0 for the record written before
// the first step; with kStepNotMarked added, the step is done but its record
// not yet written.
constexpr uint32_t kStepNotMarked = 0x1000;
// The transfer program returned and no received file is checked yet.
constexpr uint32_t kFaultTransferReturned = 0x2000;
void FaultPoint(uint32_t step);
