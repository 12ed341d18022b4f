// The archive test: choosing the upload's packer, unpacking the upload into
// the test directory, and rejecting what cannot be unpacked.
#pragma once

// Copies the first packer whose extension occurs in the upload's extension
// into currentCheck.packer; false when none matched (ext stays "???").
bool FindUploadPacker();
// Unpacks the received file into TESTDIR with the upload's packer; the
// unpacker's exit code, 0 when the archive is sound.
int UnpackUpload();
// Shows the rejection, moves the file to BADDIR when it can, sets
// RejectCannotUnpack.
void HandleCannotUnpack();
