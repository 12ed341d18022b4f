"""Whole runs of bbshost: the caller, the module's environment, outside
programs on the caller's connection, hang-ups, counters, exit statuses and the
sysop's commands."""
import os
import signal
import struct
import time

import pexpect

from upsieve_bbs import (BBSHOST, TEST_MODULE, hexed, read_to_end, row_text, screen_of,
                         send_with_sz, spawn_test_module, wait_for)


def test_caller_and_environment_reach_the_module(bbs, tmp_path):
    drop = tmp_path / "DOOR32.SYS"
    drop.write_bytes(b"2\r\n7\r\n57600\r\nOur BBS\r\n3\r\nJane Doe\r\nJD\r\n50\r\n30\r\n1\r\n4\r\n")
    child = pexpect.spawn(BBSHOST, ["--config", bbs.config, "--dropfile", str(drop),
                                    TEST_MODULE, "whoami"], timeout=20)
    data = read_to_end(child)
    assert b"[USER=Jane Doe|JD|0|0|57600|Sysop Name|C:\\PB\\]" in data
    assert b"[ENV=4|C:\\PB]" in data
    child = pexpect.spawn(BBSHOST, ["--config", bbs.config, "--dropfile", str(drop),
                                    "--node", "1", TEST_MODULE, "whoami"], timeout=20)
    assert b"[ENV=1|C:\\PB]" in read_to_end(child)
    child = spawn_test_module(bbs, ["whoami"], extra=["--node", "2", "--alias", "Joey"])
    assert b"[USER=Joe Caller|Joey|0|0|0|Sysop Name|C:\\PB\\][ENV=2|C:\\PB]" in read_to_end(child)
    # An empty variable counts as not set, as on DOS: the host sets it.
    env = dict(os.environ, PBNODE="", PROBOARD="")
    child = pexpect.spawn(BBSHOST, ["--config", bbs.config, "--dropfile", str(drop),
                                    TEST_MODULE, "whoami"], timeout=20, env=env)
    assert b"[ENV=4|C:\\PB]" in read_to_end(child)


def test_door_sys_and_dorinfo_callers_are_served(bbs, tmp_path):
    door = ["COM1:", "19200", "8", "3", "19200", "Y", "N", "Y", "Y", "Jane Doe", "Town",
            "555", "555", "PASSWORD", "20", "5", "12/21/26", "1800", "30", "GR"] + ["0"] * 32
    (tmp_path / "DOOR.SYS").write_bytes("".join(l + "\r\n" for l in door).encode())
    info = ["Our BBS", "SYSOP", "NAME", "COM0", "0 BAUD,N,8,1", "0", "JANE", "DOE", "TOWN",
            "1", "20", "30", "-1"]
    (tmp_path / "DORINFO2.DEF").write_bytes("".join(l + "\n" for l in info).encode())
    cases = [("DOOR.SYS", [], b"[USER=Jane Doe|Jane Doe|0|0|19200|", b"[ENV=3|"),
             ("DORINFO2.DEF", [], b"[USER=JANE DOE|JANE DOE|0|0|0|", b"[ENV=2|"),
             ("DORINFO2.DEF", ["--node", "5"], b"[USER=JANE DOE|", b"[ENV=5|")]
    for name, extra, user, env in cases:
        child = pexpect.spawn(BBSHOST, ["--config", bbs.config, "--dropfile",
                                        str(tmp_path / name), *extra, TEST_MODULE, "whoami"],
                              timeout=20)
        data = read_to_end(child)
        assert user in data and env in data, (name, data)
    door[3] = "node"
    (tmp_path / "DOOR.SYS").write_bytes("".join(l + "\r\n" for l in door).encode())
    result = __import__("subprocess").run(
        [BBSHOST, "--config", bbs.config, "--dropfile", str(tmp_path / "DOOR.SYS"),
         TEST_MODULE], capture_output=True, text=True, stdin=__import__("subprocess").DEVNULL)
    assert result.returncode != 0
    assert result.stderr.strip().splitlines() == [
        "bbshost: drop file %s line 4: not a node number from 1 to 65535" % (tmp_path / "DOOR.SYS")]


def test_two_runs_add_up_the_counters(bbs):
    for _ in range(2):
        child = spawn_test_module(bbs, ["upload:2:150"])
        read_to_end(child)
        assert child.exitstatus == 0
    listing = bbs.bbshost("users")
    assert listing.returncode == 0
    line = [l for l in listing.stdout.splitlines() if l.startswith("Joe Caller")][0]
    assert line.split()[-4:-2] == ["4", "300"]


def test_programs_get_the_connection_only_inside_a_transfer(bbs):
    settings = bbs.write_settings(programs='SHOW = "echo"\nREAD3 = "head -c 3"')
    # Outside the transfer READ3 reads nothing of the caller's (and does not wait).
    child = spawn_test_module(bbs, ["run:*Q*Z*X SHOW not-on-screen", "run:*Q*Z*X READ3", "pre",
                       "run:*Q*Z*X READ3", "post", "run:*Q*Z*X SHOW.EXE also-not"],
                      settings=settings, extra=("--baud", "38400"))
    child.expect_exact("[RESULT=0][RESULT=0]")
    child.send("abc")
    data = read_to_end(child)
    assert b"not-on-screen" not in data and b"also-not" not in data
    assert b"[RESULT=0][RESULT=0]abc[RESULT=0]" in data
    log = bbs.read_log()
    assert "not-on-screen" in log and "also-not" in log


def test_a_local_callers_transfer_hands_over_no_line(bbs):
    # The module runs no protocol for a local caller and never ends that
    # transfer: the programs after it must stay off the screen all the same.
    settings = bbs.write_settings(programs='SHOW = "echo"')
    data = read_to_end(spawn_test_module(bbs, ["pre", "run:*Q*Z*X SHOW not-on-screen"],
                                         settings=settings))
    assert b"not-on-screen" not in data and b"[RESULT=0]" in data
    assert "not-on-screen" in bbs.read_log()


def test_unknown_program_gives_a_non_zero_result(bbs):
    data = read_to_end(spawn_test_module(bbs, ["run:*Q*Z*X NOSUCH.EXE A B"]))
    assert b"[RESULT=127]" in data


def test_function_9_hangs_up_the_pty(bbs, tmp_path):
    go, marker = tmp_path / "go", tmp_path / "after"
    child = spawn_test_module(bbs, ["hangup", f"await:{go}", f"marker:{marker}"])
    try:
        while True:
            child.read_nonblocking(4096, timeout=10)
    except pexpect.EOF:
        pass
    # The caller's end saw the hang-up while the module still ran.
    assert not marker.exists()
    go.touch()
    assert wait_for(marker.exists)
    child.close()
    assert child.exitstatus == 0


def test_hang_up_ends_the_run_and_keeps_the_counters(bbs, tmp_path):
    marker = tmp_path / "after"
    child = spawn_test_module(bbs, ["upload:1:20", "line:10:0", f"marker:{marker}"], ready=True)
    child.send("ab")
    child.expect_exact("ab")
    child.close(force=False)  # the caller's side of the pty goes away
    assert wait_for(lambda: "the caller hung up" in bbs.read_log())
    assert not marker.exists()
    listing = bbs.bbshost("users").stdout
    assert [l for l in listing.splitlines() if l.startswith("Joe Caller")][0].split()[-4:-2] == [
        "1", "20"]


def test_hang_up_signal_ends_the_run(bbs, tmp_path):
    marker = tmp_path / "after"
    child = spawn_test_module(bbs, ["line:10:0", f"marker:{marker}"], ready=True)
    os.kill(child.pid, signal.SIGHUP)
    child.expect(pexpect.EOF)
    child.close()
    assert child.exitstatus == 0
    assert not marker.exists()
    assert "the caller hung up" in bbs.read_log()


def test_the_terminal_mode_is_restored_on_every_way_out(bbs):
    child = spawn_test_module(bbs, ["line:10:0"], ready=True)
    assert not child.getecho()  # raw: bbshost echoes itself
    child.send("x\r")
    child.expect_exact("[DONE]")
    read_to_end(child)

    # bbshost in a shell on the caller's tty: after it ends, however it
    # ends, the shell finds the tty as it was.
    cases = [("returned", [], None), ("crashed", ["crash"], None),
             ("terminated", ["line:10:0"], signal.SIGTERM)]
    for name, actions, sig in cases:
        args = " ".join(f"'{a}'" for a in ["--config", bbs.config, "--local", "--user", "Joe",
                                            TEST_MODULE, hexed(">"), *actions])
        # (A job in the background reads /dev/null unless told otherwise.)
        shell = pexpect.spawn("/bin/sh", ["-c", f"stty sane; exec 3<&0; {BBSHOST} {args} <&3 & "
                                          "echo PID=$!; wait; stty -a; echo END"], timeout=20)
        shell.expect(r"PID=(\d+)")
        pid = int(shell.match.group(1))
        shell.expect_exact(">")
        if sig:
            os.kill(pid, sig)
        shell.expect_exact("END")
        modes = shell.before.decode()
        assert " icanon" in modes and " echo " in modes, name
        shell.close()


def test_errors_give_a_one_line_reason_and_non_zero_status(bbs, tmp_path):
    bad = tmp_path / "bad.toml"
    bad.write_text("[drives]\n")
    cases = [
        (["--config", str(bad), "--local", "--user", "X", TEST_MODULE], "[drives]"),
        (["--config", bbs.config, "--local", "--user", "X", str(tmp_path / "none.so")],
         "cannot load module"),
        (["--config", bbs.config, "--dropfile", str(tmp_path / "NONE.SYS"), TEST_MODULE],
         "drop file"),
        (["--config", bbs.config, "--local", TEST_MODULE], "--user"),
    ]
    for args, reason in cases:
        result = __import__("subprocess").run([BBSHOST, *args], capture_output=True, text=True,
                                              stdin=__import__("subprocess").DEVNULL)
        assert result.returncode != 0, args
        assert reason in result.stderr
        assert len(result.stderr.strip().splitlines()) == 1


def test_help_documents_every_option(bbs):
    result = bbs.bbshost("--help")
    for option in ("--config", "--dropfile", "--local", "--login", "--user", "--alias", "--node",
                   "--baud", "MODULE", "messages", "users", "index", "areas"):
        assert option in result.stdout


def test_file_areas_are_defined_and_listed(bbs):
    assert bbs.bbshost("areas", "3", "New uploads", "C:\\FILES\\NEW\\").returncode == 0
    assert bbs.bbshost("areas", "1", "Sysop", "D:\\SYSOP").returncode == 0
    with open(f"{bbs.c}/PB/FILECFG.PRO", "rb") as f:
        data = f.read()
    assert len(data) == 3 * 266
    assert data[0:6] == b"Sysop\0"
    assert data[160:169] == b"D:\\SYSOP\0"
    assert data[266] == 0
    assert data[532:544] == b"New uploads\0"
    assert data[532 + 160:532 + 173] == b"C:\\FILES\\NEW\0"
    listing = bbs.bbshost("areas").stdout
    assert "New uploads" in listing and "C:\\FILES\\NEW" in listing
    assert bbs.bbshost("areas", "0", "X", "C:\\X").returncode != 0


def test_file_index_is_listed_and_searched(bbs):
    with open(f"{bbs.c}/PB/FILESIDX.PB", "wb") as f:
        for name, area in (("ALPHA.ZIP", 1), ("GAMMA.ZIP", 1), ("BETA.ARJ", 2)):
            f.write(name.encode().ljust(13, b"\0") + struct.pack("<H", area))
    listing = bbs.bbshost("index").stdout.splitlines()
    assert listing[:3] == ["ALPHA.ZIP         1", "GAMMA.ZIP         1", "BETA.ARJ          2"]
    assert bbs.bbshost("index", "beta.arj").stdout.splitlines() == ["BETA.ARJ          2"]
    assert "not in the index" in bbs.bbshost("index", "NONE.ZIP").stdout


def test_socket_from_the_drop_file_and_function_9_shuts_it_down(bbs, tmp_path):
    import socket
    import subprocess

    ours, theirs = socket.socketpair()
    handle = theirs.fileno()
    drop = tmp_path / "DOOR32.SYS"
    drop.write_text(f"2\n{handle}\n115200\nOur BBS\n1\nJane Doe\nJD\n50\n30\n1\n1\n")
    go, marker = tmp_path / "go", tmp_path / "after"
    process = subprocess.Popen(
        [BBSHOST, "--config", bbs.config, "--dropfile", str(drop), TEST_MODULE,
         hexed("over the socket"), "hangup", f"await:{go}", f"marker:{marker}"],
        pass_fds=[handle], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    theirs.close()
    ours.settimeout(10)
    data = b""
    while chunk := ours.recv(4096):
        data += chunk
    assert b"over the socket" in data
    assert not marker.exists()  # the caller's end closed before bbshost ended
    go.touch()
    assert process.wait(timeout=20) == 0
    assert marker.exists()


def test_pauses_follow_the_pause_factor_and_end_on_a_hang_up(bbs):
    settings = bbs.write_settings(pause=0.5)
    start = time.time()
    read_to_end(spawn_test_module(bbs, ["pause:1000"], settings=settings))
    assert time.time() - start >= 0.5

    child = spawn_test_module(bbs, ["pause:600000", hexed("after")],
                              settings=bbs.write_settings(pause=1), ready=True)
    os.kill(child.pid, signal.SIGHUP)
    data = read_to_end(child)
    assert b"after" not in data
    assert child.exitstatus == 0


def test_a_zmodem_upload_runs_over_the_callers_connection(bbs, tmp_path):
    upload = tmp_path / "TEST.ZIP"
    upload.write_bytes(bytes(range(256)) * 400)
    settings = bbs.write_settings(programs='RZ = "rz"')
    child = spawn_test_module(bbs, ["pre", "run:*Q*Z*X RZ -b -y", "key", "post"],
                              settings=settings, ready=True, extra=("--baud", "38400"))
    # The caller's terminal program sends the file over the same line. It
    # may still read the line when the module shows rz's result, so the
    # result is read from the log and the screen is met again at a key.
    send_with_sz(bbs, child.child_fd, str(tmp_path), ["TEST.ZIP"])
    child.send("k")
    child.expect_exact("[KEY=6B]")
    read_to_end(child)
    log = bbs.read_log()
    assert "\nexit 0 " in log[log.rfind("run: /usr/bin/rz"):]
    received = os.path.join(bbs.c, "UPSIEVE", "TEST.ZIP")
    assert open(received, "rb").read() == upload.read_bytes()


def test_program_output_without_a_line_end_keeps_the_log_in_lines(bbs, tmp_path):
    # A program that leaves its last line open must not join the log line
    # of its own end: outside a transfer both its outputs go to the log, in
    # a transfer (on a pty or relayed on a socket) its standard error does.
    import socket
    import subprocess

    script = tmp_path / "unended"
    script.write_text("#!/bin/sh\nprintf out-part\nprintf err-part >&2\nexit 3\n")
    script.chmod(0o755)
    settings = bbs.write_settings(programs='UNENDED = "%s"' % script)
    run = ["run:*Q*Z*X UNENDED"]

    def on_pty(actions):
        read_to_end(spawn_test_module(bbs, actions, settings=settings, extra=("--baud", "38400")))

    def on_socket(actions):
        ours, theirs = socket.socketpair()
        drop = tmp_path / "DOOR32.SYS"
        drop.write_text(f"2\n{theirs.fileno()}\n115200\nOur BBS\n1\nJane Doe\nJD\n50\n30\n1\n1\n")
        process = subprocess.Popen(
            [BBSHOST, "--config", settings, "--dropfile", str(drop), TEST_MODULE, *actions],
            pass_fds=[theirs.fileno()], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        theirs.close()
        ours.settimeout(20)
        while ours.recv(4096):
            pass
        assert process.wait(timeout=20) == 0

    cases = [("outside a transfer", on_pty, run, "out-parterr-part"),
             ("transfer on a pty", on_pty, ["pre", *run, "post"], "err-part"),
             ("transfer on a socket", on_socket, ["pre", *run, "post"], "err-part")]
    for what, call, actions, output in cases:
        if os.path.exists(bbs.log):
            os.remove(bbs.log)
        call(actions)
        lines = bbs.read_log().splitlines()
        assert output in lines, (what, lines)
        after = lines[lines.index(output) + 1]
        assert after.startswith("exit 3 after ") and after.endswith(" ms"), (what, lines)


def test_a_program_ends_with_a_killed_host(bbs, tmp_path):
    # A host killed with SIGKILL cannot end the program's group itself; the
    # program must not go on (a packer writing into the node's directories
    # while the node's next run uses them).
    pid_file = tmp_path / "program.pid"
    script = tmp_path / "linger"
    script.write_text("#!/bin/sh\necho $$ > %s\nexec sleep 60\n" % pid_file)
    script.chmod(0o755)
    settings = bbs.write_settings(programs='LINGER = "%s"' % script)
    child = spawn_test_module(bbs, ["run:*Q*Z*X LINGER"], settings=settings)
    assert wait_for(lambda: pid_file.exists() and pid_file.read_text().strip(), 10)
    program = int(pid_file.read_text())

    def gone():
        try:
            with open("/proc/%d/stat" % program) as f:
                return f.read().rsplit(")", 1)[1].split()[0] == "Z"
        except FileNotFoundError:
            return True

    assert not gone()
    os.kill(child.pid, signal.SIGKILL)
    child.close()
    assert wait_for(gone, 5), "the program outlived its host"
