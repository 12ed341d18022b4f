// The one way out of a run: the home directory made current again, the busy
// marker deleted where the way out asks for it, then the host's exit service.
#pragma once

// deleteMarker: delete the busy marker of this run (runState.busyMarkerPath).
// A failed transfer keeps it, so that the caller's next run offers recovery.
[[noreturn]] void LeaveRun(bool deleteMarker);
