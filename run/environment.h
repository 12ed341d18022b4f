// The node's environment as the host sets it for the module.
#pragma once

// Read first at start-up: PBPORT, PBNODE and PROBOARD into the run state as given,
// DSZLOG and "CEXYZ.LOG" (dot included) upper-cased; a variable that is not
// set, or set to the empty text, stays absent.
void ReadEnvironment();

// Without PBNODE or PROBOARD nothing of a run can be placed: logs a line for
// each missing variable and leaves through the exit service, touching no
// other file. Called right after the configuration has been read.
void RefuseMissingEnvironment();
