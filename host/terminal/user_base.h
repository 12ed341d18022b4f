// The callers' upload counters, kept in an SQLite database that the nodes of
// one BBS share: each update is one short transaction with a busy timeout, and
// adds the run's increase to what is stored, so that runs on other nodes in
// between are not lost. A filed upload is counted at once under its filing's
// key, which the same transaction stores, so that a count repeated after a
// crash adds nothing. For callers who log in on a bare port it also keeps
// the password hash, the security level and the minutes per call; a base of
// an older bbshost gets those columns when it is opened, its rows kept.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

struct UserCounters {
  std::string name;
  std::string alias;
  int64_t uploads = 0;
  int64_t uploadKb = 0;
  std::string lastCall;  // UTC, "YYYY-MM-DD HH:MM:SS"
};

// What a login needs of a caller.
struct LoginRecord {
  std::string name;
  std::string alias;
  std::string passwordHash;  // empty: the caller cannot log in
  int securityLevel = 10;
  int minutesPerCall = 60;
};

class UserBase {
 public:
  UserBase() = default;
  ~UserBase();
  UserBase(const UserBase&) = delete;
  UserBase& operator=(const UserBase&) = delete;

  // Opens (and creates) the base; false with a reason.
  bool Open(const std::string& path, std::string& error);
  // The caller's counters; a new caller is added with zero counters.
  bool Fetch(const std::string& name, const std::string& alias, UserCounters& out,
             std::string& error);
  // Adds the increases of one run to the stored counters.
  bool AddCounters(const std::string& name, int64_t uploads, int64_t uploadKb, std::string& error);
  // Adds one filing's increases, once: the key is stored in the same
  // transaction, and a key stored before adds nothing (`before` true). A
  // name the base does not hold counts nothing and fails.
  bool CountFiling(const std::string& name, const std::string& key, int64_t uploads,
                   int64_t uploadKb, bool& before, std::string& error);
  // The caller's login record; `found` false when the name is not in the base.
  bool FindLogin(const std::string& name, LoginRecord& out, bool& found, std::string& error);
  // Adds a caller with zero counters; fails when the name is taken.
  bool AddUser(const LoginRecord& record, std::string& error);
  // Replaces a caller's password hash; fails when the name is not in the base.
  bool SetPasswordHash(const std::string& name, const std::string& hash, std::string& error);
  // Every caller, by name.
  bool List(std::vector<UserCounters>& out, std::string& error);

 private:
  bool Exec(const char* sql, std::string& error);
  // Exec of a statement kept prepared (the transaction of every count).
  bool ExecPrepared(const char* sql, std::string& error);
  bool AddLoginColumns(std::string& error);
  // `written` once what was written is on the disk: the flush of the
  // base's log after a commit.
  bool Settle(bool written, std::string& error);
  bool Failed(const std::string& what, std::string& error);
  // The statement of `sql` prepared once for the life of the base (every
  // upload counts with the same two); null when it cannot be prepared.
  sqlite3_stmt* Prepared(const char* sql);
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> prepared_;
  std::chrono::steady_clock::time_point busySince_;  // when a statement found the base busy
};
