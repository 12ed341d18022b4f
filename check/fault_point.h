// Fault points at the step boundaries of filing, after the transfer and in
// the copy into BADDIR: a test build replaces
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
// A rejected upload on its way into a BADDIR on another file system: the
// copy written and flushed under its temporary name; renamed to the upload's
// name in the node's directory there; the received file deleted; the copy at
// its name in BADDIR, the node's directory not yet removed.
constexpr uint32_t kFaultBadCopyWritten = 0x3001;
constexpr uint32_t kFaultBadCopyWhole = 0x3002;
constexpr uint32_t kFaultBadCopySourceGone = 0x3003;
constexpr uint32_t kFaultBadCopyStored = 0x3004;
// An upload whose list entry did not fit, being put aside once its mark is in
// the record (kStepPutAside): its file moved into BADDIR (or kept where it
// was); then the file its branch deletes deleted, the record not yet removed.
constexpr uint32_t kFaultPutAsideMoved = 0x4001;
constexpr uint32_t kFaultPutAsideDeleted = 0x4002;
void FaultPoint(uint32_t step);
