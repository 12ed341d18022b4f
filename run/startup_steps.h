// The steps of start-up that run control provides, in the order RunModule
// calls them (config/startup_config_steps.h has the others).
#pragma once

// The busy marker path, the run mode, the receive directory and the description file.
void DecideRunMode();
// Goes on by run mode; never returns.
[[noreturn]] void ContinueByRunMode();
