// Stand-in until the DOS layer lands.
#include "dos/dos.h"

namespace dos {

// Complete before the constructor and destructor below, which create and delete it through the
// unique_ptr; the header only declares it.
struct Machine::State {};

// Seven bits of years since 1980, four of month, five of day: 14 March 1995 gives 15 * 512 + 3 *
// 32 + 14 = 7790. The parts are not range-checked, so a year before 1980 wraps.
uint16_t PackDate(int year, int month, int day) {
  return static_cast<uint16_t>((year - 1980) * 512 + month * 32 + day);
}
// Seconds are kept in steps of two: 13:45:30 and 13:45:31 both give 26624 + 1440 + 15 = 28079.
uint16_t PackTime(int hour, int minute, int second) {
  return static_cast<uint16_t>(hour * 2048 + minute * 32 + second / 2);
}
bool MatchPattern(const std::string&, const std::string&) { return false; }
bool IsValidShortName(const std::string&) { return false; }

Machine::Machine() : state_(std::make_unique<State>()) {}
Machine::~Machine() = default;
// No drive is ever mapped, which is why the path functions below answer with empty strings.
bool Machine::MapDrive(char, const std::string&) { return false; }
std::string Machine::MapText() const { return {}; }
bool Machine::LoadMapText(const std::string&) { return false; }
std::string Machine::DriveRoot(int) const { return {}; }
// Drive C, counted from 0 for A.
int Machine::CurrentDrive() const { return 2; }
bool Machine::SetCurrentDrive(int) { return false; }
bool Machine::GetCurrentDir(int, std::string&) const { return false; }
int Machine::ChangeDir(const std::string&) { return kErrPathNotFound; }
int Machine::MakeDir(const std::string&) { return kErrPathNotFound; }
int Machine::RemoveDir(const std::string&) { return kErrPathNotFound; }
int Machine::Delete(const std::string&) { return kErrFileNotFound; }
int Machine::Rename(const std::string&, const std::string&) { return kErrFileNotFound; }
int Machine::GetAttributes(const std::string&, uint8_t&) const { return kErrFileNotFound; }
int Machine::SetAttributes(const std::string&, uint8_t) { return kErrFileNotFound; }
std::string Machine::FullPath(const std::string&) const { return {}; }
std::string Machine::HostPath(const std::string&) const { return {}; }
std::string Machine::CurrentHostDir() const { return {}; }
std::string Machine::DosPathOf(const std::string&) const { return {}; }

namespace {
Machine* gCurrent = nullptr;
}
// SetCurrent must have been given a machine first, as the pointer starts null. It is not owned, so
// the machine has to outlive its use here.
Machine& Current() { return *gCurrent; }
void SetCurrent(Machine* machine) { gCurrent = machine; }

Search::Search() = default;
Search::~Search() = default;
bool Search::First(const std::string&, uint8_t, FindData&) { return false; }
bool Search::Next(FindData&) { return false; }

File::~File() { Close(); }
// The members already hold their defaults, so the assignment starts from a closed file.
File::File(File&& other) noexcept { *this = std::move(other); }
File& File::operator=(File&& other) noexcept {
  fd_ = other.fd_;
  text_ = other.text_;
  pending_ = std::move(other.pending_);
  // Leaves the source closed, so that one object alone holds the descriptor.
  other.fd_ = -1;
  return *this;
}
bool File::Open(const std::string&, Mode, bool) { return false; }
void File::Close() { fd_ = -1; }
bool File::ReadLine(std::string&, size_t) { return false; }
// -1 is an error; 0 would mean the end of the file.
long File::Read(void*, size_t) { return -1; }
bool File::Write(const void*, size_t) { return false; }
bool File::Seek(int64_t) { return false; }
int64_t File::Size() const { return -1; }
bool File::Lock() { return false; }
bool File::TryLock() { return false; }
bool File::Sync() { return false; }

}  // namespace dos
