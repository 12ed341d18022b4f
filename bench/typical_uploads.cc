// Typical uploads; see typical_uploads.h.
#include "bench/typical_uploads.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_bbs.h"

namespace fs = std::filesystem;

namespace {

// What a member holds: text, a program (packs to about half), or data that
// is packed already (pictures, sounds, archives) and does not pack at all.
enum class Kind { kText, kProgram, kPacked };

// `size` counts bytes before zipping; `kind` picks the generator that fills them.
struct Member {
  std::string name;
  Kind kind;
  size_t size;
};

// A small repeatable generator: the same seed gives the same sequence, and passing it by reference
// lets a filler advance it from call to call.
class Bytes {
 public:
  explicit Bytes(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t Next() {
    // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on.
    state_ = state_ * 1664525u + 1013904223u;
    // The low bits of such a state repeat after short cycles (the lowest just alternates), so they
    // are dropped; 24 bits remain.
    return state_ >> 8;
  }

 private:
  uint32_t state_;
};

std::string Text(size_t size, Bytes& bytes) {
  static const char* const kWords[] = {
      "the",  "caller", "file",  "upload", "board", "sysop", "message", "area",   "node",
      "door", "modem",  "line",  "night",  "from",  "with",  "program", "screen", "key",
      "and",  "for",    "never", "after",  "when",  "only",  "game",    "level",  "score",
      "menu", "press",  "new",   "old",    "user",  "time",  "of",      "to",     "a"};
  std::string text;
  size_t column = 0;
  while (text.size() < size) {
    std::string word = kWords[bytes.Next() % (sizeof kWords / sizeof *kWords)];
    // The trailing space is counted in `column`: a six-letter word still fits at column 64 and
    // starts a new line at 65.
    if (column + word.size() > 70) {
      text += "\r\n";
      column = 0;
    }
    text += word + " ";
    column += word.size() + 1;
  }
  // The last word may overshoot, so the text is cut to the exact size, even inside a word or line
  // end.
  text.resize(size);
  return text;
}

std::string Program(size_t size, Bytes& bytes) {
  // Most bytes from a few frequent values, as in code; the rest anything.
  static const unsigned char kFrequent[] = {0x00, 0x8B, 0x89, 0xFF, 0xE8, 0x83, 0x50, 0x5D,
                                            0x55, 0xC3, 0x74, 0x75, 0xEB, 0x0F, 0x01, 0x04};
  std::string program = "MZ";
  while (program.size() < size) {
    uint32_t n = bytes.Next();
    // Two draws in three pick a frequent value by bits 4 to 7, the rest take bits 8 to 15 as they
    // are: 0x123457 leaves remainder 1 and picks entry 5, 0x83, while 0x123456 divides by 3 and
    // gives 0x34.
    program += static_cast<char>(n % 3 != 0 ? kFrequent[(n >> 4) % 16] : (n >> 8) & 0xFF);
  }
  return program;
}

// Byte values come out spread nearly evenly, which leaves zip next to nothing to shorten.
std::string Packed(size_t size, Bytes& bytes) {
  std::string data;
  while (data.size() < size) data += static_cast<char>(bytes.Next() & 0xFF);
  return data;
}

// Two digits keep the names equally long, as in LEVEL07.DAT; the buffer holds 15 characters and
// anything longer is cut.
std::string Numbered(const std::string& stem, int n, const std::string& extension) {
  char name[16];
  std::snprintf(name, sizeof name, "%s%02d%s", stem.c_str(), n, extension.c_str());
  return name;
}

struct Upload {
  std::string name;
  std::string description;
  std::vector<Member> members;
};

// Order matters here: seeds are handed out member by member across all uploads, so inserting one
// changes the bytes of every member after it.
std::vector<Upload> Uploads() {
  Upload utility{"UTILITY.ZIP",
                 "DISKTOOL 2.1 - sorts, packs and checks your disks",
                 {{"DISKTOOL.EXE", Kind::kProgram, 140000},
                  {"DISKTOOL.DOC", Kind::kText, 30000},
                  {"README.TXT", Kind::kText, 3000},
                  {"WHATSNEW.TXT", Kind::kText, 4000},
                  {"ORDER.FRM", Kind::kText, 2000}}};
  Upload game{"GAME.ZIP",
              "STARMAZE 1.3 - 16 levels of mazes among the stars",
              {{"STARMAZE.EXE", Kind::kProgram, 180000},
               {"SETUP.EXE", Kind::kProgram, 40000},
               {"STARMAZE.DOC", Kind::kText, 20000},
               {"README.TXT", Kind::kText, 2000}}};
  for (int i = 1; i <= 16; ++i)
    game.members.push_back({Numbered("LEVEL", i, ".DAT"), Kind::kPacked, 12000});
  for (int i = 1; i <= 4; ++i)
    game.members.push_back({Numbered("SOUND", i, ".VOC"), Kind::kPacked, 25000});
  Upload texts{"TEXTS.ZIP", "NIGHTS - fourteen stories told on the board", {}};
  for (int i = 1; i <= 14; ++i)
    texts.members.push_back({Numbered("STORY", i, ".TXT"), Kind::kText, 40000});
  Upload source{"SOURCE.ZIP",
                "LINETOOL 0.9 - a line editor with its C sources",
                {{"LINETOOL.EXE", Kind::kProgram, 60000},
                 {"LINETOOL.DOC", Kind::kText, 10000},
                 {"MAKEFILE", Kind::kText, 1500}}};
  for (int i = 1; i <= 30; ++i)
    source.members.push_back({Numbered("MOD", i, ".C"), Kind::kText, 8000});
  for (int i = 1; i <= 6; ++i)
    source.members.push_back({Numbered("MOD", i, ".H"), Kind::kText, 3000});
  return {utility, game, texts, source};
}

}  // namespace

// Stops at the first archive that fails; `archives` then holds those finished before it.
std::string MakeTypicalUploads(const fs::path& dir, std::vector<fs::path>& archives) {
  archives.clear();
  uint32_t seed = 1;
  for (const Upload& upload : Uploads()) {
    fs::path members = dir / fs::path(upload.name).stem();
    std::string names = "FILE_ID.DIZ";
    WriteText(members / "FILE_ID.DIZ", upload.description + "\r\n");
    for (const Member& member : upload.members) {
      Bytes bytes(seed++);
      std::string content = member.kind == Kind::kText      ? Text(member.size, bytes)
                            : member.kind == Kind::kProgram ? Program(member.size, bytes)
                                                            : Packed(member.size, bytes);
      WriteText(members / member.name, content);
      names += " " + member.name;
    }
    fs::path archive = dir / upload.name;
    // Changing into the member directory first stores bare names without paths. It also means
    // `dir` must be absolute, or the archive path would be resolved from there. The names go
    // unquoted, so they must stay free of spaces.
    std::string zip = "cd '" + members.string() + "' && zip -q -X '" + archive.string() + "' " +
                      names + " >/dev/null 2>&1";
    // Because of the &&, a failed cd ends up here as well as a failed zip.
    if (std::system(zip.c_str()) != 0) return "zip cannot make " + upload.name;
    archives.push_back(archive);
  }
  return "";
}
