// bbshost setup: lays out the BBS that the settings describe, from the files
// shipped with bbshost. It makes what is missing and keeps what is there (no
// file is ever overwritten), says which for each item, and can be run again.
// Everything it makes belongs to the user who runs it: the node's own user.
#pragma once

#include <iosfwd>
#include <string>

struct SetupRequest {
  std::string settingsPath;
  int nodes = 1;  // nodes 1 to this get a receive and a test directory
  // Without --nodes the nodes are those of the settings' [nodes] range, as
  // `check` takes them.
  bool nodesFromSettings = false;
  std::string modulePath;  // the module whose reading of UPSIEVE.CFG is used
  std::string shareDir;    // the shipped files (UPSIEVE.CFG, adapters, screens)
};

// 0 when everything is in place; 1 when an item could not be made (each is
// named in `out`); 2 when the settings cannot be used (the reason in `error`).
int RunSetup(const SetupRequest& request, std::ostream& out, std::string& error);
