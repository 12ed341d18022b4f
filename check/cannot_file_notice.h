// What the caller is told when his upload cannot be filed for want of room.
#pragma once

// Tells the caller that his upload cannot be filed now, and waits for a key
// (a second with the terminate flag on).
void ShowCannotFile();
