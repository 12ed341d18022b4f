// Appended text; see appended_text.h.
#include "filebase/appended_text.h"

void AddFlushesOf(const AppendedText& text, dos::FlushGroup& flushes, dos::FlushStart start) {
  flushes.AddFile(text.path, start);
  if (text.MadeFile()) flushes.AddDirectoryOf(text.path, start);
}

bool CutBackWhileLast(const AppendedText& text) {
  if (text.before < 0 || text.after < text.before) return false;
  dos::File file;
  // Another node appends only under the lock, and cuts back only its own
  // text at the end: a file that still ends where this text ended ends with
  // it.
  if (!file.Open(text.path, dos::File::kAppend, false) || !file.Lock() ||
      file.Size() != text.after) {
    return false;
  }
  return file.Truncate(text.before) && file.Sync();
}
