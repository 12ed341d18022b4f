// Login on a bare port: right and wrong passwords, three wrong tries, unknown
// names, names with control bytes, and sign-up only when allowed.
#include "host/terminal/login.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "host/terminal/password_hash.h"

namespace fs = std::filesystem;

namespace {

// Plays whole logins from a string of keys against a real user base in a temporary directory. Play
// gives LogIn a key source, a pipe as the screen, and functions that record waits and log lines,
// then returns all of it for the tests to compare. The fixture adds one known user before each
// test. Besides outcomes, the tests check that passwords stay off the screen and out of the log.
const uint8_t kColors[8] = {0x07, 0x0E, 0x0B, 0x0D, 0x0C, 0x0A, 0x0E, 0x07};

// One login played from typed keys, with what the caller saw, the waits and
// the host's log lines.
struct Played {
  LoginOutcome outcome;
  // Filled by LogIn on success; after another outcome it keeps its defaults.
  LoginRecord caller;
  std::string screen;
  // The seconds LogIn asked to wait, in order; nothing really sleeps.
  std::vector<int> waits;
  std::vector<std::string> log;
};

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/login_test.XXXXXX";
    dir_ = mkdtemp(pattern);
    std::string error;
    ASSERT_TRUE(users_.Open((dir_ / "users.sqlite").string(), error)) << error;
    // Name, alias, password hash, security level and minutes per call; the successful logins below
    // are checked against these values.
    ASSERT_TRUE(users_.AddUser({"Joe Caller", "Joe", HashPassword("s3cret pass"), 30, 45}, error))
        << error;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // When the typed keys run out the source gives -1, as if the caller hung up. A script too short
  // for three tries therefore ends as kGone, not kRefused.
  Played Play(const std::string& typed, const LoginSettings& settings = {}) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    TerminalOutput out(fds[1], false, kColors);
    Played played;
    size_t next = 0;
    LoginIo io{[&]() -> int {
                 return next < typed.size() ? static_cast<unsigned char>(typed[next++]) : -1;
               },
               out, [&](int seconds) { played.waits.push_back(seconds); },
               [&](const std::string& line) { played.log.push_back(line); }, "192.0.2.7"};
    std::string error;
    played.outcome = LogIn(io, users_, settings, played.caller, error);
    // No test here expects a failing user base, so this is checked once for all of them and shows
    // the reason.
    EXPECT_NE(played.outcome, LoginOutcome::kFailed) << error;
    out.Flush();
    // Closing the write end lets the read loop below see the end of the output.
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) played.screen.append(buffer, n);
    close(fds[0]);
    return played;
  }

  fs::path dir_;
  UserBase users_;
};

TEST_F(LoginTest, OutcomesOfTypedLogins) {
  // The waits double from one second: 1 << 0, 1 << 1 and 1 << 2 give {1, 2, 4}. The third wait
  // still comes before the refusal. In the CR LF case LogIn drops the line feed after the name's
  // Enter; otherwise it would end the password as an empty line.
  struct Case {
    const char* what;
    std::string typed;
    LoginOutcome outcome;
    std::vector<int> waits;
  } cases[] = {
      {"right password", "Joe Caller\rs3cret pass\r", LoginOutcome::kLoggedIn, {}},
      {"name in other case, Enter as CR LF",
       "joe caller\r\ns3cret pass\r\n",
       LoginOutcome::kLoggedIn,
       {}},
      {"backspace mends a typo", "Joe Caller\rs3cret pazz\b\bss\r", LoginOutcome::kLoggedIn, {}},
      {"wrong, then right",
       "Joe Caller\rguess\rJoe Caller\rs3cret pass\r",
       LoginOutcome::kLoggedIn,
       {1}},
      {"three wrong tries",
       "Joe Caller\ra\rJoe Caller\rb\rJoe Caller\rc\r",
       LoginOutcome::kRefused,
       {1, 2, 4}},
      {"right password after three wrong tries comes too late",
       "Joe Caller\ra\rJoe Caller\rb\rJoe Caller\rc\rJoe Caller\rs3cret pass\r",
       LoginOutcome::kRefused,
       {1, 2, 4}},
      {"unknown name, with the password of another",
       "Nobody\rs3cret pass\rNobody\rs3cret pass\rNobody\rs3cret pass\r",
       LoginOutcome::kRefused,
       {1, 2, 4}},
      {"a prefix of the password",
       "Joe Caller\rs3cret\rx\r\rx\r\r",
       LoginOutcome::kRefused,
       {1, 2, 4}},
      {"name with control bytes, then the right login",
       "Joe\tCaller\rJoe Caller\rs3cret pass\r",
       LoginOutcome::kLoggedIn,
       {1}},
      {"caller gone at the password", "Joe Caller\rs3cr", LoginOutcome::kGone, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Played played = Play(c.typed);
    EXPECT_EQ(played.outcome, c.outcome);
    EXPECT_EQ(played.waits, c.waits);
    // No case types this text at the name prompt, where it would be echoed, so a hit can come only
    // from the password prompt.
    EXPECT_EQ(played.screen.find("s3cret"), std::string::npos) << "password echoed";
    for (const std::string& line : played.log)
      EXPECT_EQ(line.find("s3cret"), std::string::npos) << "password logged: " << line;
    if (c.outcome == LoginOutcome::kLoggedIn) {
      EXPECT_EQ(played.caller.name, "Joe Caller");
      EXPECT_EQ(played.caller.alias, "Joe");
      EXPECT_EQ(played.caller.securityLevel, 30);
      EXPECT_EQ(played.caller.minutesPerCall, 45);
    }
  }
}

TEST_F(LoginTest, ThreeWrongTriesEndWithOneLogLine) {
  // Each case is the first of three wrong tries; the log line names a
  // user's own name and of any other text no more than its length.
  struct Case {
    const char* what;
    // A name refused at once brings no password prompt, so those cases hold one line; a second
    // line would be read as the next name and shift the tries that follow.
    std::string typed;
    // Lengths count the bytes kept: "s3cret", a dropped escape byte and "pass" make 10. Of fifty
    // x's 35 are kept, and the rest turn the text into "over 35".
    std::string logged;
    std::string never;  // what the log line must not hold
  } cases[] = {
      {"known name, wrong password", "joe caller\rguess\r", "\"Joe Caller\"", "guess"},
      {"unknown name", "Nobody\rguess\r", "unknown name of 6 characters", "Nobody"},
      {"password typed as the name", "s3cret pass\rs3cret pass\r", "unknown name of 11 characters",
       "s3cret"},
      {"name with control bytes", "s3cret\x1bpass\r", "unknown name of 10 characters", "s3cret"},
      {"name too long", std::string(50, 'x') + "\r", "unknown name of over 35 characters", "xxx"},
      {"no name", "\r", "no name", "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two more wrong tries with the known name bring the count to three.
    Played played = Play(c.typed + "Joe Caller\ra\rJoe Caller\rb\r");
    ASSERT_EQ(played.outcome, LoginOutcome::kRefused);
    // One line for the whole call: a single wrong try logs nothing by itself.
    ASSERT_EQ(played.log.size(), 1u);
    const std::string& line = played.log[0];
    EXPECT_EQ(line, "login refused after three wrong tries (" + c.logged +
                        ", \"Joe Caller\", \"Joe Caller\") from 192.0.2.7");
    EXPECT_EQ(line.find(c.never), std::string::npos) << line;
    EXPECT_NE(played.screen.find("Three wrong tries. Goodbye."), std::string::npos);
  }
}

TEST_F(LoginTest, UnknownNameLooksLikeWrongPassword) {
  std::string error;
  ASSERT_TRUE(users_.AddUser({"Nobodx", "", HashPassword("other"), 10, 60}, error)) << error;
  // Same length of name: the screens differ only in the echoed name.
  Played known = Play("Nobodx\rguess\rNobodx\rguess\rNobodx\rguess\r");
  Played unknown = Play("Nobody\rguess\rNobody\rguess\rNobody\rguess\r");
  // Both names have six letters, so replacing one by the other moves nothing else, and the loop
  // ends once no "Nobody" is left.
  for (size_t at; (at = unknown.screen.find("Nobody")) != std::string::npos;)
    unknown.screen.replace(at, 6, "Nobodx");
  EXPECT_EQ(known.screen, unknown.screen);
  // Compares the waits asked for, not the time spent checking a password.
  EXPECT_EQ(known.waits, unknown.waits);
}

TEST_F(LoginTest, NameWithControlBytesIsRefusedBeforeAnyPassword) {
  // The explicit length of 11 keeps the NUL and what follows it; a plain literal would stop after
  // "Joe". Each of the three names holds a control byte and uses up one try.
  Played played = Play(std::string("Joe\0Caller\r", 11) + "Joe\x07\rJoe\x1b[A Caller\r");
  EXPECT_EQ(played.outcome, LoginOutcome::kRefused);
  EXPECT_EQ(played.screen.find("Password:"), std::string::npos);
  EXPECT_NE(played.screen.find("Names hold no control characters."), std::string::npos);
  EXPECT_EQ(played.screen.find('\x07'), std::string::npos) << "control byte echoed";
}

TEST_F(LoginTest, CallerWithoutPasswordCannotLogIn) {
  // A caller who came with a drop file is in the base with no password.
  std::string error;
  UserCounters counters;
  ASSERT_TRUE(users_.Fetch("Door Caller", "", counters, error)) << error;
  // The record is found but has no hash, so LogIn never compares the typed password and each of
  // the three tries is wrong.
  Played played = Play("Door Caller\r\rDoor Caller\rx\rDoor Caller\r \r");
  EXPECT_EQ(played.outcome, LoginOutcome::kRefused);
}

TEST_F(LoginTest, SignUpOnlyWhenNewUsersAreAllowed) {
  // The y answers the sign-up question without Enter, so the password follows directly. With
  // sign-up closed the same keys read as the wrong password "yfresh one", then a second try in
  // which the keys run out.
  std::string typed = "New Caller\ryfresh one\rfresh one\r";
  Played closed = Play(typed);
  EXPECT_NE(closed.outcome, LoginOutcome::kLoggedIn);
  EXPECT_EQ(closed.screen.find("Sign up"), std::string::npos);
  LoginRecord record;
  // Starts true, so FindLogin has to clear it for the check to hold.
  bool found = true;
  std::string error;
  ASSERT_TRUE(users_.FindLogin("New Caller", record, found, error));
  EXPECT_FALSE(found);

  LoginSettings open;
  open.newUsers = true;
  open.newUserLevel = 5;
  open.newUserMinutes = 20;
  // Differing passwords return before AddUser, so the name stays unknown and the next call is
  // offered sign-up again.
  Played mismatch = Play("New Caller\ryfresh one\rfresh two\r", open);
  EXPECT_NE(mismatch.screen.find("The two passwords differ."), std::string::npos);
  ASSERT_TRUE(users_.FindLogin("New Caller", record, found, error));
  EXPECT_FALSE(found);

  Played signedUp = Play(typed, open);
  ASSERT_EQ(signedUp.outcome, LoginOutcome::kLoggedIn);
  EXPECT_EQ(signedUp.caller.securityLevel, 5);
  EXPECT_EQ(signedUp.caller.minutesPerCall, 20);
  EXPECT_EQ(signedUp.screen.find("fresh"), std::string::npos);
  ASSERT_TRUE(users_.FindLogin("New Caller", record, found, error));
  ASSERT_TRUE(found);
  EXPECT_EQ(record.passwordHash.find("fresh"), std::string::npos);
  // From now on the name is known: the next call asks for its password.
  EXPECT_EQ(Play("New Caller\rfresh one\r", open).outcome, LoginOutcome::kLoggedIn);
  // The wrong password costs the one-second wait, and the second try logs in.
  EXPECT_EQ(Play("New Caller\rfresh two\rNew Caller\rfresh one\r", open).waits,
            std::vector<int>{1});
}

TEST(PasswordHash, StoresNoPasswordAndChecksIt) {
  std::string hash = HashPassword("s3cret pass");
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
  EXPECT_EQ(hash.find("s3cret"), std::string::npos);
  // Two hashes of one password differ by their salt, so hashes cannot be compared as strings;
  // VerifyPassword has to do it.
  EXPECT_NE(hash, HashPassword("s3cret pass")) << "no fresh salt";
  EXPECT_TRUE(VerifyPassword(hash, "s3cret pass"));
  EXPECT_FALSE(VerifyPassword(hash, "s3cret pas"));
  EXPECT_FALSE(VerifyPassword(hash, "s3cret pass "));
  EXPECT_FALSE(VerifyPassword("", ""));
  EXPECT_FALSE(VerifyPassword("s3cret pass", "s3cret pass")) << "a clear text counts as a hash";
}

}  // namespace
