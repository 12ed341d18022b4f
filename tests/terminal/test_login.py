"""Callers who log in on the line before the module runs, and the sysop's
commands that add them and set their passwords: only a hash is stored, the
password is never echoed, shown or logged."""
import io
import sqlite3
import subprocess
import time

import pexpect

from upsieve_bbs import BBSHOST, TEST_MODULE, read_to_end, wait_for


def add_user(bbs, name, password, *options):
    return subprocess.run([BBSHOST, "--config", bbs.config, "users", "add", name, *options],
                          input=password, capture_output=True, text=True, timeout=60)


def stored(bbs, name):
    with sqlite3.connect(bbs.users) as db:
        return db.execute("SELECT password_hash, security_level, minutes_per_call FROM users"
                          " WHERE name = ?", (name,)).fetchone()


def log_in(bbs, typed, actions=("whoami",)):
    """A call on a pty with --login: the lines typed at the prompts, then
    everything the caller saw until bbshost ended."""
    child = pexpect.spawn(BBSHOST, ["--config", bbs.config, "--login", TEST_MODULE, *actions],
                          timeout=30)
    child.logfile_read = io.BytesIO()
    for prompt, line in typed:
        child.expect_exact(prompt)
        child.send(line + "\r")
    return child, read_to_end(child)


def test_sysop_adds_callers_and_the_base_keeps_only_hashes(bbs):
    result = add_user(bbs, "Login User", "first secret\n", "--level", "40", "--minutes", "25")
    assert result.returncode == 0, result.stderr
    assert "Login User added" in result.stdout and "secret" not in result.stdout
    hash_, level, minutes = stored(bbs, "Login User")
    assert hash_.startswith("$argon2id$") and "secret" not in hash_
    assert (level, minutes) == (40, 25)

    refused = [
        (["users", "add", "Login User"], "first secret\n", "already in the user base"),
        (["users", "add", "Bad\tName"], "pw\n", "control characters"),
        (["users", "add", "Empty Password"], "\n", "no password given"),
        (["users", "add", "Bell Password"], "ring\x07\n", "control characters"),
        (["users", "passwd", "Nobody"], "pw\n", "Nobody is not in the user base"),
    ]
    for args, password, reason in refused:
        result = subprocess.run([BBSHOST, "--config", bbs.config, *args], input=password,
                                capture_output=True, text=True, timeout=60)
        assert result.returncode != 0, args
        assert reason in result.stderr and len(result.stderr.splitlines()) == 1, result.stderr
    assert stored(bbs, "Empty Password") is None and stored(bbs, "Bad\tName") is None

    result = subprocess.run([BBSHOST, "--config", bbs.config, "users", "passwd", "login user"],
                            input="second secret\r\n", capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    assert stored(bbs, "Login User")[0] != hash_
    # The counters of a caller who logs in are the same record's.
    assert "Login User" in bbs.bbshost("users").stdout


def test_sysops_password_is_read_without_echo_and_asked_twice(bbs):
    args = ["--config", bbs.config, "users", "add", "Tty User"]
    child = pexpect.spawn(BBSHOST, args, timeout=30)
    child.expect_exact("New password: ")
    child.sendline("typed secret")
    child.expect_exact("The same password again: ")
    child.sendline("typed secret")
    child.expect(pexpect.EOF)
    child.close()
    assert child.exitstatus == 0
    assert b"typed secret" not in child.before
    assert stored(bbs, "Tty User")[0].startswith("$argon2id$")

    child = pexpect.spawn(BBSHOST, args[:-1] + ["Typo User"], timeout=30)
    child.expect_exact("New password: ")
    child.sendline("one")
    child.expect_exact("again: ")
    child.sendline("two")
    child.expect(pexpect.EOF)
    child.close()
    assert child.exitstatus != 0 and b"differ" in child.before
    assert stored(bbs, "Typo User") is None


def test_a_caller_who_logs_in_runs_the_module_under_his_name(bbs):
    assert add_user(bbs, "Login User", "right one\n").returncode == 0
    child, seen = log_in(bbs, [("Name: ", "login user"), ("Password: ", "wrong one"),
                               ("Name: ", "Login User"), ("Password: ", "right one")])
    assert child.exitstatus == 0
    assert b"Wrong name or password." in seen
    assert b"[USER=Login User|Login User|0|0|38400|" in seen
    assert b"[DONE]" in seen
    assert b"right one" not in seen and b"wrong one" not in seen
    log = bbs.read_log()
    assert "login: Login User" in log
    assert "right one" not in log and "wrong one" not in log


def test_three_wrong_tries_end_the_call_with_one_log_line(bbs):
    assert add_user(bbs, "Login User", "right one\n").returncode == 0
    child, seen = log_in(bbs, [("Name: ", "Login User"), ("Password: ", "guess 1"),
                               ("Name: ", "No Such User"), ("Password: ", "right one"),
                               ("Name: ", "Login User"), ("Password: ", "guess 3")])
    assert child.exitstatus == 0
    assert b"Three wrong tries. Goodbye." in seen
    assert b"[USER=" not in seen and b"[DONE]" not in seen
    refusals = [l for l in bbs.read_log().splitlines() if "wrong tries" in l]
    assert len(refusals) == 1
    # A name that is no user's may be a password typed in the wrong field.
    assert '"Login User", unknown name of 12 characters, "Login User"' in refusals[0]
    assert "No Such User" not in refusals[0]
    assert "guess" not in refusals[0] and "right one" not in refusals[0]


def test_a_caller_who_hangs_up_at_the_password_never_reaches_the_module(bbs):
    assert add_user(bbs, "Login User", "right one\n").returncode == 0
    child = pexpect.spawn(BBSHOST, ["--config", bbs.config, "--login", TEST_MODULE, "whoami"],
                          timeout=30)
    child.expect_exact("Name: ")
    child.send("Login User\r")
    child.expect_exact("Password: ")
    child.send("right o")
    child.close(force=False)
    assert wait_for(lambda: "login: the caller hung up" in bbs.read_log())
    assert "runs" not in bbs.read_log()


def test_a_caller_who_does_not_log_in_in_time_is_let_go(bbs):
    # The time for the whole login runs out however busy the caller is; a
    # silent caller meets the idle limit first when it is shorter.
    cases = [("[login]\nseconds = 2", "Slow", "No login within 2 seconds. Goodbye.",
              "login: no login within 2 seconds"),
             ("[login]\nseconds = 60\n[limits]\nidle_seconds = 1", "",
              "No key for too long: the call ends.", "login: nothing from the caller for 1 seconds")]
    for settings, typed, shown, logged in cases:
        bbs.write_settings()
        bbs.add_settings(settings)
        child = pexpect.spawn(BBSHOST, ["--config", bbs.config, "--login", TEST_MODULE, "whoami"],
                              timeout=30)
        child.expect_exact("Name: ")
        child.send(typed)
        started = time.monotonic()
        child.expect_exact(shown)
        child.expect(pexpect.EOF)
        assert time.monotonic() - started < 10
        child.close()
        assert child.exitstatus == 0
        assert logged in bbs.read_log()
        assert "runs" not in bbs.read_log()
