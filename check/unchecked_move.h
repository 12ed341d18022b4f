// Filing an unchecked upload: it goes into MOVEDIR under its own name.
#pragma once

// Moves the received file into MOVEDIR: a rename on the same drive, a copy and
// a delete across drives. False when it could not be placed there.
bool MoveUncheckedFile();
