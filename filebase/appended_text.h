// Text that one node appended at the end of a file that several nodes append
// to under the file's lock (the file list, UPLOAD.LOG), for its flush later
// and for cutting it back when that flush fails.
#pragma once

#include <cstdint>
#include <string>

#include "dos/dos.h"

struct AppendedText {
  std::string path;
  int64_t before = -1;  // the file's size before the write, -1 when not known
  int64_t after = -1;   // and behind the text
  bool MadeFile() const { return before == 0; }
};

// The flushes that make the text durable: the file's data, and its
// directory when the text made the file.
void AddFlushesOf(const AppendedText& text, dos::FlushGroup& flushes,
                  dos::FlushStart start = dos::FlushStart::kNow);
// Under the file's lock, cuts it back to where the text began while the
// text is still the file's end (nothing appended behind it), and flushes
// it. False when something stands behind it or the cut failed: the text
// then stays.
bool CutBackWhileLast(const AppendedText& text);
