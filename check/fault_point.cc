// The module's fault point: nothing. Tests link a strong one of their own.
#include "check/fault_point.h"

__attribute__((weak)) void FaultPoint(uint32_t) {}
