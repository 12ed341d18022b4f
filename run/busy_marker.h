// The busy marker SIV_BUSY.<node>: whose upload run on this node is under way.
#pragma once

#include <string>

bool HasOwnBusyMarker(const std::string& path);
bool WriteBusyMarker(const std::string& path);
// 0 deleted, 1 not.
int DeleteBusyMarker(const std::string& path);
// The recovery menu: sets runState.runMode; for the delete choice it ends the run.
void ShowRecoveryMenu();
