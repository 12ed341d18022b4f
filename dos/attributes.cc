// DOS attributes of host entries, the way a Samba share shows them: read-only
// is the lack of the owner's write bit, dot files are hidden, hidden and system
// may also be kept in the user.DOSATTRIB extended attribute.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "dos/dos.h"
#include "dos/dos_private.h"

namespace dos {

namespace {

const char kDosAttribName[] = "user.DOSATTRIB";

// getxattrat (Linux 6.13) reads the attribute of an entry of an open
// directory in one lookup, where the path through /proc takes three.
#ifndef __NR_getxattrat
#define __NR_getxattrat 464
#endif

struct XattrArgs {
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};

std::atomic<bool> gNoGetxattrat{false};

ssize_t GetEntryXattr(int dirFd, const std::string& hostName, char* value, size_t size) {
  if (!gNoGetxattrat.load(std::memory_order_relaxed)) {
    XattrArgs args{reinterpret_cast<uintptr_t>(value), static_cast<uint32_t>(size), 0};
    long got = syscall(__NR_getxattrat, dirFd, hostName.c_str(), AT_SYMLINK_NOFOLLOW,
                       kDosAttribName, &args, sizeof args);
    if (got >= 0 || (errno != ENOSYS && errno != EPERM)) return got;
    gNoGetxattrat = true;
  }
  return lgetxattr(ProcPath(dirFd, hostName).c_str(), kDosAttribName, value, size);
}

bool ReadStoredAttributes(int dirFd, const std::string& hostName, uint8_t& attrib) {
  char value[1024];
  ssize_t size = GetEntryXattr(dirFd, hostName, value, sizeof value);
  return size > 0 && ParseStoredAttributes(std::string(value, static_cast<size_t>(size)), attrib);
}

bool WriteStoredAttributes(int dirFd, const std::string& hostName, uint8_t attrib) {
  std::string value = FormatStoredAttributes(attrib);
  return lsetxattr(ProcPath(dirFd, hostName).c_str(), kDosAttribName, value.data(), value.size(),
                   0) == 0;
}

bool CanStoreAttributes(const struct stat& st) {
  return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

}  // namespace

bool IsReadOnly(const struct stat& st) {
  return !S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

uint8_t AttributesOf(int dirFd, const std::string& hostName, const struct stat& st) {
  uint8_t attrib = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if (IsReadOnly(st)) attrib |= kAttrReadOnly;
  if (!hostName.empty() && hostName[0] == '.') attrib |= kAttrHidden;
  uint8_t stored = 0;
  if (CanStoreAttributes(st) && !hostName.empty() &&
      ReadStoredAttributes(dirFd, hostName, stored)) {
    attrib |= stored & (kAttrHidden | kAttrSystem);
  }
  return attrib;
}

bool HiddenSystemDirectoryOf(int dirFd, const std::string& hostName, unsigned char type,
                             uint8_t& attrib) {
  // Only plain files and directories keep stored attributes; the rest, and
  // an entry of unknown type, need their lstat.
  if (type != DT_REG && type != DT_DIR) {
    struct stat st {};
    if (!StatEntry(dirFd, hostName, st)) return false;
    attrib = AttributesOf(dirFd, hostName, st) & (kAttrHidden | kAttrSystem | kAttrDirectory);
    return true;
  }
  attrib = type == DT_DIR ? kAttrDirectory : 0;
  if (!hostName.empty() && hostName[0] == '.') attrib |= kAttrHidden;
  char value[1024];
  ssize_t size = GetEntryXattr(dirFd, hostName, value, sizeof value);
  if (size < 0 && errno == ENOENT) return false;
  uint8_t stored = 0;
  if (size > 0 && ParseStoredAttributes(std::string(value, static_cast<size_t>(size)), stored))
    attrib |= stored & (kAttrHidden | kAttrSystem);
  return true;
}

int Machine::GetAttributes(const std::string& path, uint8_t& attrib) const {
  Target target;
  int error = Locate(*state_, path, target);
  if (error != kErrNone) return error;
  if (!target.exists) return kErrFileNotFound;
  // The root has no entry of its own to carry attributes.
  attrib = target.isRoot ? static_cast<uint8_t>(kAttrDirectory)
                         : AttributesOf(target.dir.get(), target.hostName, target.st);
  return kErrNone;
}

int Machine::SetAttributes(const std::string& path, uint8_t attrib) {
  Target target;
  int error = Locate(*state_, path, target);
  if (error != kErrNone) return error;
  if (!target.exists) return kErrFileNotFound;
  if (target.isRoot) return kErrAccessDenied;
  const struct stat& st = target.st;
  // A link has no mode of its own to change and is never read-only.
  if (!S_ISLNK(st.st_mode)) {
    bool readOnly = (st.st_mode & S_IWUSR) == 0;
    bool wantReadOnly = (attrib & kAttrReadOnly) != 0;
    if (readOnly != wantReadOnly) {
      mode_t mode = st.st_mode & 07777;
      mode = wantReadOnly ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
      if (fchmodat(target.dir.get(), target.hostName.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0) {
        return kErrAccessDenied;
      }
    }
  }
  if (CanStoreAttributes(st)) {
    uint8_t wanted = attrib & (kAttrHidden | kAttrSystem);
    uint8_t stored = 0;
    bool has = ReadStoredAttributes(target.dir.get(), target.hostName, stored);
    if ((has ? stored & (kAttrHidden | kAttrSystem) : 0) != wanted) {
      uint8_t value = attrib & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive);
      if (S_ISDIR(st.st_mode))
        value = static_cast<uint8_t>((value & ~kAttrArchive) | kAttrDirectory);
      // Where the file system keeps no extended attributes, hidden and system
      // cannot be kept; the rest has been done.
      WriteStoredAttributes(target.dir.get(), target.hostName, value);
    }
  }
  return kErrNone;
}

}  // namespace dos
