// The module's entry and the spine of one run.
#pragma once

// Start-up and everything after it; leaves only through the exit service.
[[noreturn]] void RunModule(int argc, char** argv);
