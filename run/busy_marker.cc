// The busy marker: 40 bytes holding the name of the caller whose run on this
// node is under way, zero-terminated and filled with zero bytes.
#include "run/busy_marker.h"

#include <cstring>

#include "core/file_utils.h"
#include "dos/dos.h"
#include "host/host.h"

namespace {
constexpr size_t kMarkerSize = 40;

std::string CallerName() {
  const UserRecord& user = HostUser();
  return std::string(user.name, strnlen(user.name, sizeof user.name));
}
}  // namespace

std::optional<std::string> BusyMarkerCaller(const std::string& path) {
  dos::File file;
  if (!file.Open(path, dos::File::kRead, false)) return std::nullopt;
  char bytes[kMarkerSize] = {};
  long count = file.Read(bytes, sizeof bytes);
  if (count <= 0) return std::nullopt;
  return std::string(bytes, strnlen(bytes, static_cast<size_t>(count)));
}

bool HasOwnBusyMarker(const std::string& path) { return BusyMarkerCaller(path) == CallerName(); }

bool WriteBusyMarker(const std::string& path) {
  dos::File file;
  if (!file.Open(path, dos::File::kWrite, false)) return false;
  char bytes[kMarkerSize] = {};
  std::string name = CallerName();
  std::memcpy(bytes, name.data(), std::min(name.size(), kMarkerSize - 1));
  return file.Write(bytes, sizeof bytes);
}

int DeleteBusyMarker(const std::string& path) { return DeleteFile(path) == 0 ? 0 : 1; }
