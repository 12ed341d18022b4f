// The user base; see user_base.h.
#include "host/terminal/user_base.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// Several nodes may write at once: a writer waits this long for the others.
constexpr auto kBusyTimeout = std::chrono::seconds(30);
// Another node's transaction holds the base for about a millisecond (its
// commit is one flush), so a waiter looks again soon: from 100 us on,
// doubled up to 1 ms. SQLite's own busy timeout sleeps 1, 2, 5, 10, 15 ...
// ms and leaves the base idle while 16 nodes queue for it.
constexpr auto kFirstBusyWait = std::chrono::microseconds(100);
constexpr auto kLongestBusyWait = std::chrono::microseconds(1000);

// The busy handler: `count` is how often this statement found the base busy.
int WaitForBase(void* since, int count) {
  auto& start = *static_cast<std::chrono::steady_clock::time_point*>(since);
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) start = now;
  if (now - start >= kBusyTimeout) return 0;
  std::this_thread::sleep_for(
      std::min(kFirstBusyWait * (1 << std::min(count, 4)), kLongestBusyWait));
  return 1;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// A use of a statement the base keeps prepared: reset and its values
// cleared afterwards, whichever way the use ends.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~StatementUse() {
    if (stmt_ == nullptr) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  sqlite3_stmt* stmt_;
};

std::string Text(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

UserBase::~UserBase() {
  for (auto& entry : prepared_) sqlite3_finalize(entry.second);
  sqlite3_close(db_);
}

sqlite3_stmt* UserBase::Prepared(const char* sql) {
  auto known = prepared_.find(sql);
  if (known != prepared_.end()) return known->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return nullptr;
  }
  prepared_.emplace(sql, stmt);
  return stmt;
}

bool UserBase::Exec(const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = std::string("user base: ") + (message ? message : sqlite3_errmsg(db_));
  sqlite3_free(message);
  return false;
}

bool UserBase::ExecPrepared(const char* sql, std::string& error) {
  StatementUse use(Prepared(sql));
  if (!use) return Exec(sql, error);
  if (sqlite3_step(use.get()) == SQLITE_DONE) return true;
  error = std::string("user base: ") + sqlite3_errmsg(db_);
  return false;
}

bool UserBase::Settle(bool written, std::string& error) {
  if (!written || db_ == nullptr) return written;
  const char* file = sqlite3_db_filename(db_, "main");
  if (file == nullptr || *file == 0) return true;
  // The log holds every commit not yet checkpointed into the base; flushing
  // it puts this one on the disk with them. No log: the last connection
  // checkpointed it into the base, flushed the base, and removed it.
  const std::string log = std::string(file) + "-wal";
  int fd = open(log.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    error = "user base: cannot open " + log + " to flush it";
    return false;
  }
  bool flushed = fdatasync(fd) == 0;
  close(fd);
  if (!flushed) error = "user base: cannot flush " + log;
  return flushed;
}

bool UserBase::Open(const std::string& path, std::string& error) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    error = "cannot open user base " + path + ": " + sqlite3_errmsg(db_);
    return false;
  }
  sqlite3_busy_handler(db_, WaitForBase, &busySince_);
  // Readers on other nodes do not block a writer. Every write is on the
  // disk before the call that made it returns: the module removes a filing's
  // record once it is counted, and a count that a power loss took back then
  // would be counted by nobody. The commit itself does not wait for the disk
  // (WAL's synchronous NORMAL): the write lock is held during the commit, and
  // with many nodes their flushes one after the other under it made each
  // node wait for all the others. The log is flushed after the commit,
  // outside the lock (Settle), and the nodes' flushes run side by side.
  // A base that cannot keep a log (a file system without shared memory)
  // stays in its journal mode with every commit flushed.
  bool wal = false;
  {
    Statement mode(db_, "PRAGMA journal_mode=WAL");
    wal = mode && sqlite3_step(mode.get()) == SQLITE_ROW &&
          sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0)),
                          "wal") == 0;
  }
  std::string ignored;
  Exec(wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", ignored);
  return Settle(Exec("CREATE TABLE IF NOT EXISTS users ("
                     " name TEXT PRIMARY KEY COLLATE NOCASE,"
                     " alias TEXT NOT NULL DEFAULT '',"
                     " uploads INTEGER NOT NULL DEFAULT 0,"
                     " upload_kb INTEGER NOT NULL DEFAULT 0,"
                     " last_call TEXT NOT NULL DEFAULT '')",
                     error) &&
                    Exec("CREATE TABLE IF NOT EXISTS counted_filings ("
                         " key TEXT PRIMARY KEY,"
                         " name TEXT NOT NULL,"
                         " uploads INTEGER NOT NULL,"
                         " upload_kb INTEGER NOT NULL,"
                         " counted_at TEXT NOT NULL)",
                         error) &&
                    AddLoginColumns(error),
                error);
}

bool UserBase::Failed(const std::string& what, std::string& error) {
  error = "user base: " + what + sqlite3_errmsg(db_);
  std::string ignored;
  Exec("ROLLBACK", ignored);
  return false;
}

namespace {

const char* const kLoginColumns[][2] = {
    {"password_hash", "ALTER TABLE users ADD COLUMN password_hash TEXT NOT NULL DEFAULT ''"},
    {"security_level", "ALTER TABLE users ADD COLUMN security_level INTEGER NOT NULL DEFAULT 10"},
    {"minutes_per_call",
     "ALTER TABLE users ADD COLUMN minutes_per_call INTEGER NOT NULL DEFAULT 60"}};

// Whether the users table has `column`: SQLITE_ROW yes, SQLITE_DONE no.
int HasColumn(sqlite3* db, const char* column) {
  Statement present(db, "SELECT 1 FROM pragma_table_info('users') WHERE name = ?1");
  if (!present) return SQLITE_ERROR;
  sqlite3_bind_text(present.get(), 1, column, -1, SQLITE_STATIC);
  return sqlite3_step(present.get());
}

}  // namespace

bool UserBase::AddLoginColumns(std::string& error) {
  // Bases of older bbshost versions lack the login columns. A base that has
  // them is only read, so that nodes starting at once do not queue for the
  // write lock; otherwise the check and the change are one write
  // transaction, so nodes that open an old base at the same time add each
  // column once.
  if (std::all_of(std::begin(kLoginColumns), std::end(kLoginColumns),
                  [this](const auto& c) { return HasColumn(db_, c[0]) == SQLITE_ROW; }))
    return true;
  if (!Exec("BEGIN IMMEDIATE", error)) return false;
  for (const auto& [column, alter] : kLoginColumns) {
    int rc = HasColumn(db_, column);
    if (rc == SQLITE_ROW) continue;
    if (rc != SQLITE_DONE || sqlite3_exec(db_, alter, nullptr, nullptr, nullptr) != SQLITE_OK)
      return Failed("cannot add the login columns: ", error);
  }
  return Settle(Exec("COMMIT", error), error);
}

bool UserBase::FindLogin(const std::string& name, LoginRecord& out, bool& found,
                         std::string& error) {
  Statement select(db_,
                   "SELECT name, alias, password_hash, security_level, minutes_per_call"
                   " FROM users WHERE name = ?1");
  if (!select) return Failed("", error);
  sqlite3_bind_text(select.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
  int rc = sqlite3_step(select.get());
  found = rc == SQLITE_ROW;
  if (found) {
    out.name = Text(select.get(), 0);
    out.alias = Text(select.get(), 1);
    out.passwordHash = Text(select.get(), 2);
    out.securityLevel = sqlite3_column_int(select.get(), 3);
    out.minutesPerCall = sqlite3_column_int(select.get(), 4);
  } else if (rc != SQLITE_DONE) {
    return Failed("", error);
  }
  return true;
}

bool UserBase::AddUser(const LoginRecord& record, std::string& error) {
  Statement insert(db_,
                   "INSERT INTO users (name, alias, password_hash, security_level,"
                   " minutes_per_call) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!insert) return Failed("", error);
  sqlite3_bind_text(insert.get(), 1, record.name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert.get(), 2, record.alias.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert.get(), 3, record.passwordHash.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(insert.get(), 4, record.securityLevel);
  sqlite3_bind_int(insert.get(), 5, record.minutesPerCall);
  int rc = sqlite3_step(insert.get());
  if (rc == SQLITE_DONE) return Settle(true, error);
  if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_PRIMARYKEY) {
    error = record.name + " is already in the user base";
    return false;
  }
  return Failed("cannot add " + record.name + ": ", error);
}

bool UserBase::SetPasswordHash(const std::string& name, const std::string& hash,
                               std::string& error) {
  Statement update(db_, "UPDATE users SET password_hash = ?2 WHERE name = ?1");
  if (!update) return Failed("", error);
  sqlite3_bind_text(update.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(update.get(), 2, hash.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(update.get()) != SQLITE_DONE)
    return Failed("cannot set the password of " + name + ": ", error);
  if (sqlite3_changes(db_) != 1) {
    error = name + " is not in the user base";
    return false;
  }
  return Settle(true, error);
}

bool UserBase::Fetch(const std::string& name, const std::string& alias, UserCounters& out,
                     std::string& error) {
  if (!Exec("BEGIN IMMEDIATE", error)) return false;
  Statement insert(db_,
                   "INSERT INTO users (name, alias, last_call) VALUES (?1, ?2, datetime('now'))"
                   " ON CONFLICT(name) DO UPDATE SET alias = ?2, last_call = datetime('now')");
  Statement select(db_,
                   "SELECT name, alias, uploads, upload_kb, last_call FROM users WHERE name = ?1");
  bool ok = insert && select;
  if (ok) {
    sqlite3_bind_text(insert.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.get(), 2, alias.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(insert.get()) == SQLITE_DONE;
  }
  if (ok) {
    sqlite3_bind_text(select.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(select.get()) == SQLITE_ROW;
    if (ok) {
      out.name = Text(select.get(), 0);
      out.alias = Text(select.get(), 1);
      out.uploads = sqlite3_column_int64(select.get(), 2);
      out.uploadKb = sqlite3_column_int64(select.get(), 3);
      out.lastCall = Text(select.get(), 4);
    }
  }
  if (!ok) {
    error = std::string("user base: ") + sqlite3_errmsg(db_);
    std::string ignored;
    Exec("ROLLBACK", ignored);
    return false;
  }
  return Settle(Exec("COMMIT", error), error);
}

bool UserBase::AddCounters(const std::string& name, int64_t uploads, int64_t uploadKb,
                           std::string& error) {
  if (!Exec("BEGIN IMMEDIATE", error)) return false;
  Statement update(db_,
                   "UPDATE users SET uploads = uploads + ?2, upload_kb = upload_kb + ?3"
                   " WHERE name = ?1");
  bool ok = static_cast<bool>(update);
  if (ok) {
    sqlite3_bind_text(update.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(update.get(), 2, uploads);
    sqlite3_bind_int64(update.get(), 3, uploadKb);
    ok = sqlite3_step(update.get()) == SQLITE_DONE && sqlite3_changes(db_) == 1;
  }
  if (!ok) {
    error = std::string("user base: cannot update ") + name + ": " + sqlite3_errmsg(db_);
    std::string ignored;
    Exec("ROLLBACK", ignored);
    return false;
  }
  return Settle(Exec("COMMIT", error), error);
}

bool UserBase::CountFiling(const std::string& name, const std::string& key, int64_t uploads,
                           int64_t uploadKb, bool& before, std::string& error) {
  if (!ExecPrepared("BEGIN IMMEDIATE", error)) return false;
  StatementUse note(
      Prepared("INSERT INTO counted_filings (key, name, uploads, upload_kb, counted_at)"
               " VALUES (?1, ?2, ?3, ?4, datetime('now')) ON CONFLICT(key) DO NOTHING"));
  StatementUse update(Prepared(
      "UPDATE users SET uploads = uploads + ?2, upload_kb = upload_kb + ?3 WHERE name = ?1"));
  if (!note || !update) return Failed("cannot count for " + name + ": ", error);
  sqlite3_bind_text(note.get(), 1, key.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(note.get(), 2, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(note.get(), 3, uploads);
  sqlite3_bind_int64(note.get(), 4, uploadKb);
  if (sqlite3_step(note.get()) != SQLITE_DONE)
    return Failed("cannot count for " + name + ": ", error);
  before = sqlite3_changes(db_) == 0;
  if (!before) {
    sqlite3_bind_text(update.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(update.get(), 2, uploads);
    sqlite3_bind_int64(update.get(), 3, uploadKb);
    if (sqlite3_step(update.get()) != SQLITE_DONE)
      return Failed("cannot update " + name + ": ", error);
    if (sqlite3_changes(db_) != 1) {
      std::string ignored;
      Exec("ROLLBACK", ignored);
      error = "user base: no caller " + name + " to count for";
      return false;
    }
  }
  return Settle(ExecPrepared("COMMIT", error), error);
}

bool UserBase::List(std::vector<UserCounters>& out, std::string& error) {
  Statement select(db_,
                   "SELECT name, alias, uploads, upload_kb, last_call FROM users ORDER BY name");
  if (!select) {
    error = std::string("user base: ") + sqlite3_errmsg(db_);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
    out.push_back({Text(select.get(), 0), Text(select.get(), 1),
                   sqlite3_column_int64(select.get(), 2), sqlite3_column_int64(select.get(), 3),
                   Text(select.get(), 4)});
  }
  if (rc != SQLITE_DONE) {
    error = std::string("user base: ") + sqlite3_errmsg(db_);
    return false;
  }
  return true;
}
