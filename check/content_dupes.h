// Duplicates by content (CONTENTDUPES): the fingerprint of the unpacked
// upload is looked up in FILESIDX.SHA, so that the same program uploaded
// under another name or in another archive type is not filed again.
#pragma once

// Takes the fingerprint of the test directory into the current check and
// looks it up. True when a filed archive holds the same content; the log
// names it. False, and nothing done, when CONTENTDUPES is off.
bool IsContentDuplicate();
