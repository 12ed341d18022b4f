// The callers' upload counters, kept in an SQLite database that the nodes of
// one BBS share: each update is one short transaction with a busy timeout, and
// adds the run's increase to what is stored, so that runs on other nodes in
// between are not lost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

struct UserCounters {
  std::string name;
  std::string alias;
  int64_t uploads = 0;
  int64_t uploadKb = 0;
  std::string lastCall;  // UTC, "YYYY-MM-DD HH:MM:SS"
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
  // Every caller, by name.
  bool List(std::vector<UserCounters>& out, std::string& error);

 private:
  bool Exec(const char* sql, std::string& error);
  sqlite3* db_ = nullptr;
};
