"""A node as a sysop makes one: bbshost installed at a prefix of its own,
`setup` lays out the BBS its settings describe, `check` finds it sound, a
local run files an upload; and `check` names each thing a sysop gets wrong,
while a run refuses to start with the same line."""
import os
import re
import shutil
import subprocess
import zipfile

import pexpect
import pytest

from upsieve_bbs import ANSWERS, BUILD, sample_clamd_socket, sample_clamdscan


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    root = tmp_path_factory.mktemp("install") / "prefix"
    result = subprocess.run(["cmake", "--install", BUILD, "--prefix", str(root)],
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    return root


class Node:
    """A BBS under a temporary directory, with settings made from the installed sample."""

    def __init__(self, root, prefix):
        self.root, self.prefix = str(root), str(prefix)
        self.c = os.path.join(self.root, "bbs", "c")
        self.config = os.path.join(self.root, "bbs.toml")
        with open(os.path.join(self.prefix, "share", "upsieve", "bbshost.toml")) as f:
            text = f.read()
        text = text.replace("/srv/bbs", os.path.join(self.root, "bbs"))
        text = text.replace("/usr/local", self.prefix)
        text = re.sub(r"(?m)^pause_factor = .*$", "pause_factor = 0", text)
        # The sample scans with clamdscan: it asks the tests' own clamd.
        text = re.sub(r'(?m)^CLAMDSCAN = ".*"$', 'CLAMDSCAN = "%s"' % sample_clamdscan(), text)
        self.write_settings(text)

    def write_settings(self, text):
        with open(self.config, "w") as f:
            f.write(text)

    def settings(self):
        with open(self.config) as f:
            return f.read()

    def bbshost(self, *args, program="bbshost"):
        return subprocess.run([os.path.join(self.prefix, "bin", program), "--config", self.config,
                               *args], capture_output=True, text=True, timeout=120)

    def path(self, relative):
        return os.path.join(self.c, *relative.split("/"))


@pytest.fixture
def node(tmp_path, prefix):
    return Node(tmp_path, prefix)


@pytest.fixture
def sound_node(node):
    result = node.bbshost("setup")
    assert result.returncode == 0, result.stdout + result.stderr
    return node


def fail_lines(output):
    return [line for line in output.splitlines() if line.startswith("FAIL")]


def test_setup_lays_out_the_bbs_and_keeps_what_is_there(node):
    first = node.bbshost("setup", "--nodes", "2")
    assert first.returncode == 0, first.stdout + first.stderr
    for made in ("C:\\UPSIEVE\\UPSIEVE.CFG", "C:\\UPSIEVE\\BANNER.TXT", "C:\\UPSIEVE\\UPSIEVE.NDB",
                 "C:\\PB\\FILESIDX.PB", "C:\\PB\\FILECFG.PRO", "C:\\PB\\TEXT\\SIV__PA.ASC",
                 "C:\\PB\\TEXT\\SIV_VIR.ASC", "C:\\UPLOAD.1\\", "C:\\UPTEST.1\\", "C:\\UPLOAD.2\\",
                 "C:\\UPTEST.2\\", "C:\\FILES\\NEW\\", "C:\\FILES\\BAD\\",
                 "message area 1 C:\\PB\\MSG\\SYSOP", "message area 2 C:\\PB\\MSG\\USERS",
                 "user base "):
        assert re.search(r"(?m)^made  " + re.escape(made), first.stdout), made
    assert os.path.getsize(node.path("PB/FILESIDX.PB")) == 0
    # FILECFG.PRO holds area 1 (ULAREA of the sample) with MOVEDIR as its directory.
    with open(node.path("PB/FILECFG.PRO"), "rb") as f:
        area = f.read()
    assert area[:11] == b"New uploads" and area[160:172] == b"C:\\FILES\\NEW"
    with open(node.path("UPSIEVE/UPSIEVE.CFG"), "a") as f:
        f.write("; the sysop's own line\n")
    with open(node.path("UPSIEVE/UPSIEVE.CFG")) as f:
        edited = f.read()

    again = node.bbshost("setup", "--nodes", "2")
    assert again.returncode == 0, again.stdout + again.stderr
    assert "made" not in again.stdout
    assert "kept  C:\\UPSIEVE\\UPSIEVE.CFG (it is there)" in again.stdout
    with open(node.path("UPSIEVE/UPSIEVE.CFG")) as f:
        assert f.read() == edited


def test_check_is_clean_after_setup_and_the_first_upload_is_filed(sound_node):
    node = sound_node
    result = node.bbshost("check")
    assert result.returncode == 0, result.stdout
    assert fail_lines(result.stdout) == []
    for item in ("OK    packer .ZIP unpacks a sample with UNZIP-TO",
                 "OK    packer .ARJ unpacks a sample with ARJ-TO",
                 "OK    packer .7Z unpacks a sample with 7Z-TO",
                 "OK    packer .LZH unpacks a sample with LHA-TO",
                 "OK    SCANNER1 CLAMDSCAN: clamd answers on " + sample_clamd_socket(),
                 "OK    SCANNER1 CLAMDSCAN on a clean file: exit 0",
                 "OK    SCANNER1 CLAMDSCAN on the test signature's sample: exit 1"):
        assert item in result.stdout
    # The check leaves nothing of its own behind.
    assert sorted(os.listdir(node.path("UPSIEVE"))) == [
        "BANNER.TXT", "UPSIEVE.CFG", "UPSIEVE.NDB", "UPSIEVE2.NDB"]

    with zipfile.ZipFile(node.path("UPLOAD.1/FIRST.ZIP"), "w") as z:
        z.writestr("README.TXT", "The first upload of this node.\n")
    child = pexpect.spawn(os.path.join(node.prefix, "bin", "upsieve"),
                          ["--config", node.config, "--local", "--user", "Sysop Name"],
                          dimensions=(25, 80), timeout=60, env=dict(os.environ, LANG="C"))
    prompts = [p for p, _ in ANSWERS] + [pexpect.EOF]
    while (i := child.expect_exact(prompts)) < len(ANSWERS):
        child.send(ANSWERS[i][1])
    child.close()
    assert child.exitstatus == 0
    assert os.path.exists(node.path("FILES/NEW/FIRST.ZIP"))
    with open(node.path("FILES/NEW/FILES.BBS"), "rb") as f:
        assert f.read().startswith(b"FIRST.ZIP    [00] Typed by the caller")


def not_executable_adapter(node):
    copy = os.path.join(node.root, "unzip-to")
    shutil.copy(os.path.join(node.prefix, "share", "upsieve", "adapters", "unzip-to"), copy)
    os.chmod(copy, 0o644)
    return copy


def failing_unpacker(node):
    """An unpacker that says why it fails, with a control byte in it."""
    path = os.path.join(node.root, "failing-unzip")
    with open(path, "w") as f:
        f.write("#!/bin/sh\necho\nprintf '  no room left on X:\\a' >&2\nexit 9\n")
    os.chmod(path, 0o755)
    return path


def daemonless_scanner(node):
    """clamdscan asking a clamd that does not run."""
    conf = os.path.join(node.root, "no-clamd.conf")
    with open(conf, "w") as f:
        f.write("LocalSocket %s/no-clamd.ctl\n" % node.root)
    return "clamdscan --config-file=%s" % conf


def break_settings(node, old, new):
    text = node.settings()
    assert old in text
    node.write_settings(text.replace(old, new, 1))


def break_file(node, relative, old, new):
    with open(node.path(relative)) as f:
        text = f.read()
    assert old in text
    with open(node.path(relative), "w") as f:
        f.write(text.replace(old, new, 1))


def stopped_clamd(node):
    """A clamd.conf whose socket no clamd listens on; the CLAMDSCAN line asks it."""
    conf = os.path.join(node.root, "stopped-clamd.conf")
    with open(conf, "w") as f:
        f.write("LocalSocket %s/stopped-clamd.ctl\nForeground yes\n" % node.root)
    text = node.settings()
    node.write_settings(re.sub(r'(?m)^CLAMDSCAN = ".*"$',
                               'CLAMDSCAN = "clamdscan --config-file=%s"' % conf, text))


def line_of(node, text):
    return next(n for n, line in enumerate(node.settings().splitlines(), 1) if text in line)


# Each case breaks one thing in a sound node; check names it on one line.
CASES = [
    ("a value of the wrong type",
     lambda n: break_settings(n, "pause_factor = 0", 'pause_factor = "fast"'),
     lambda n: "FAIL  settings: %s:%d: [host] pause_factor must be a number" % (
         n.config, line_of(n, "pause_factor")), 1),
    ("an unknown key",
     lambda n: break_settings(n, "pause_factor = 0", "pause_factor = 0\npause_facter = 0"),
     lambda n: "WARN  settings %s:%d: [host] pause_facter: not a key bbshost knows" % (
         n.config, line_of(n, "pause_facter")), 0),
    ("a missing file", lambda n: os.remove(n.path("PB/FILESIDX.PB")),
     lambda n: "FAIL  file index C:\\PB\\FILESIDX.PB: missing", 1),
    ("a drive that does not exist",
     lambda n: break_settings(n, "[drives]\n", '[drives]\nD = "%s/nowhere"\n' % n.root),
     lambda n: "FAIL  drive D: %s/nowhere: no such directory" % n.root, 1),
    ("a program that is not executable",
     lambda n: break_settings(n, 'UNZIP-TO = "', 'UNZIP-TO = "%s"\nX-UNUSED = "' %
                              not_executable_adapter(n)),
     lambda n: "FAIL  packer .ZIP unpack program UNZIP-TO: [programs] UNZIP-TO = %s is not "
               "executable; chmod +x it" % os.path.join(n.root, "unzip-to"), 1),
    ("a program that is nowhere",
     lambda n: break_settings(n, 'CLAMDSCAN = "', 'CLAMDSCAN = "no-such-scanner"\nX_SCAN = "'),
     lambda n: "FAIL  SCANNER1 CLAMDSCAN: [programs] CLAMDSCAN = no-such-scanner is not found", 1),
    ("a clamd that is not running", stopped_clamd,
     lambda n: "FAIL  SCANNER1 CLAMDSCAN: clamd does not answer on %s/stopped-clamd.ctl (No such "
               "file or directory); start it: systemctl start upsieve-clamd, or clamd "
               "--config-file=%s/stopped-clamd.conf" % (n.root, n.root), 1),
    ("a scanner that reports every file",
     lambda n: break_settings(n, 'CLAMDSCAN = "', 'CLAMDSCAN = "false"\nX_SCAN = "'),
     lambda n: "FAIL  SCANNER1 CLAMDSCAN on a clean file: exit 1, not 0", 1),
    ("a scanner that cannot scan",
     lambda n: break_settings(n, 'CLAMDSCAN = "', 'CLAMDSCAN = "%s"\nX_SCAN = "' %
                              daemonless_scanner(n)),
     lambda n: "FAIL  SCANNER1 CLAMDSCAN on a clean file: exit 2, not 0; a scanner that reports "
               "clean files rejects every upload; it said: ERROR: Could not connect to clamd on "
               "LocalSocket %s/no-clamd.ctl" % n.root, 1),
    ("an unpacker that fails",
     lambda n: break_settings(n, 'UNZIP-TO = "', 'UNZIP-TO = "%s"\nX-UNUSED = "' %
                              failing_unpacker(n)),
     lambda n: "FAIL  packer .ZIP unpacks a sample with UNZIP-TO: exit 9; it said: "
               "no room left on X:\\x07", 1),
    ("another version of UPSIEVE.CFG",
     lambda n: break_file(n, "UPSIEVE/UPSIEVE.CFG", "VERSION 2.10", "VERSION 2.0"),
     lambda n: "FAIL  C:\\UPSIEVE\\UPSIEVE.CFG: the module refuses it (VERSION 2.0)", 1),
    ("a message area of UPSIEVE.CFG without a base",
     lambda n: break_file(n, "UPSIEVE/UPSIEVE.CFG", "USERAREA 2", "USERAREA 9"),
     lambda n: "FAIL  USERAREA 9: no such area in [messages]", 1),
]


@pytest.mark.parametrize("case", CASES, ids=[c[0] for c in CASES])
def test_check_names_what_is_wrong(sound_node, case):
    _, breaks, expected, status = case
    breaks(sound_node)
    result = sound_node.bbshost("check")
    assert expected(sound_node) in result.stdout, result.stdout
    assert result.returncode == status, result.stdout


@pytest.mark.skipif(os.geteuid() != 0 or not shutil.which("unshare"),
                    reason="a read-only mount needs root and unshare")
def test_check_takes_the_node_range_of_the_settings(sound_node):
    """Without --nodes, check looks at the nodes --node auto hands out."""
    node = sound_node
    break_settings(node, "first = 1\nlast = 1\n", "first = 1\nlast = 2\n")
    result = node.bbshost("check")
    assert "OK    nodes 1 to 2 ([nodes] of the settings)" in result.stdout
    assert any("UPLOAD.2" in line for line in fail_lines(result.stdout)), result.stdout
    assert result.returncode == 1
    assert node.bbshost("setup", "--nodes", "2").returncode == 0
    result = node.bbshost("check")
    assert result.returncode == 0, result.stdout
    assert any(line.startswith("OK    node locks ") for line in result.stdout.splitlines())
    assert "OK    nodes 1 to 1 (--nodes)" in node.bbshost("check", "--nodes", "1").stdout


def test_setup_lays_out_the_node_range_of_the_settings(node):
    """Without --nodes, setup makes the nodes check looks at and --node auto hands out."""
    node.write_settings(node.settings().replace("first = 1\nlast = 1\n", "first = 2\nlast = 3\n"))
    result = node.bbshost("setup")
    assert result.returncode == 0, result.stdout + result.stderr
    for made in ("C:\\UPLOAD.2\\", "C:\\UPTEST.2\\", "C:\\UPLOAD.3\\", "C:\\UPTEST.3\\",
                 "C:\\FILES\\NEW\\", "C:\\FILES\\BAD\\"):
        assert re.search(r"(?m)^made  " + re.escape(made), result.stdout), made
    assert "UPLOAD.1" not in result.stdout
    checked = node.bbshost("check")
    assert "OK    nodes 2 to 3 ([nodes] of the settings)" in checked.stdout
    assert checked.returncode == 0, checked.stdout


def test_check_names_a_user_base_on_a_read_only_disk(sound_node):
    node = sound_node
    disk = os.path.join(node.root, "ro-disk")
    os.makedirs(disk)
    break_settings(node, 'users = "', 'users = "%s/users.sqlite"\nx_users = "' % disk)
    node.bbshost("setup")  # the user base on the disk, while it is still writable
    bbshost = os.path.join(node.prefix, "bin", "bbshost")
    script = ('mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && '
              'exec "$2" --config "$3" check')
    result = subprocess.run(["unshare", "--mount", "sh", "-c", script, "sh", disk, bbshost,
                             node.config], capture_output=True, text=True, timeout=120)
    assert result.returncode == 1, result.stdout + result.stderr
    assert "FAIL  user base %s/users.sqlite: cannot be locked for writing" % disk in result.stdout


def test_a_run_refuses_to_start_with_the_line_check_gives(sound_node):
    node = sound_node
    break_settings(node, 'UNZIP-TO = "', 'UNZIP-TO = "%s"\nX-UNUSED = "' %
                   not_executable_adapter(node))
    check = node.bbshost("check")
    line = fail_lines(check.stdout)[0][len("FAIL  "):]
    child = pexpect.spawn(os.path.join(node.prefix, "bin", "bbshost"),
                          ["--config", node.config, "--local", "--user", "Joe Caller",
                           os.path.join(node.prefix, "lib", "upsieve", "upsieve_en.so")],
                          dimensions=(25, 80), timeout=30)
    output = child.read().decode()
    child.close()
    assert child.exitstatus == 2
    assert output.strip() == "bbshost: " + line
    assert not os.path.exists(node.path("PB/SIV_BUSY.1"))


# Usage and settings errors: one line that begins with the program's name and
# names what is wrong, exit status 2; --help and --version on standard output.
USAGE = [
    (["--config", "X", "--bogus"], 2, "stderr", "bbshost: unknown option or argument --bogus"),
    (["--local", "--user", "A"], 2, "stderr", "bbshost: --config is required"),
    (["--config", "X", "--node", "0", "--local", "--user", "A", "M"], 2, "stderr",
     "bbshost: --node: (Value 0 not in range"),
    (["--config", "X", "setup", "--nodes", "many"], 2, "stderr", "bbshost: --nodes:"),
    (["--config", "X", "check", "extra"], 2, "stderr",
     "bbshost: unknown option or argument extra"),
    (["--config", "/no/such.toml", "users"], 2, "stderr",
     "bbshost: /no/such.toml: File could not be opened"),
    (["--config", "X", "--local", "--user", "A"], 2, "stderr", "bbshost: no MODULE named"),
    (["--help"], 0, "stdout", "bbshost --config FILE"),
    (["--config", "X", "setup", "--help"], 0, "stdout", "--nodes"),
    (["--version"], 0, "stdout", "bbshost (UPSIEVE) 2.10"),
]


@pytest.mark.parametrize("args,status,stream,text", USAGE, ids=[" ".join(u[0]) for u in USAGE])
def test_usage_errors_are_one_line(prefix, args, status, stream, text):
    result = subprocess.run([os.path.join(prefix, "bin", "bbshost"), *args], capture_output=True,
                            text=True, timeout=30)
    assert result.returncode == status
    out = getattr(result, stream)
    if status:
        assert out.startswith(text), out
        assert result.stdout == "" and out.count("\n") == 1, out
    else:
        assert text in out and result.stderr == "", out
