// The busy marker SIV_BUSY.<node>: whose upload run on this node is under way.
#pragma once

#include <optional>
#include <string>

bool HasOwnBusyMarker(const std::string& path);
// The caller the marker names; none when there is no marker.
std::optional<std::string> BusyMarkerCaller(const std::string& path);
bool WriteBusyMarker(const std::string& path);
// 0 deleted, 1 not.
int DeleteBusyMarker(const std::string& path);
// The recovery menu: sets runState.runMode; for the delete choice it ends the run.
void ShowRecoveryMenu();
// A remote caller's run that replaces another caller's marker: the files of
// that caller's interrupted upload leave the receive directory for BADDIR,
// where the sysop finds them, instead of being deleted.
void PutAsideInterruptedUpload(const std::string& uploader);
