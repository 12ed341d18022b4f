"""A sysop's first hour: the programs built without the tests, installed at a
prefix of their own, a BBS laid out from what the install put there as
README.Debian says, and a local check that files a sound upload and sends
one with the test signature to the bad directory, with the installed
adapters, clamd configuration, scanner signatures and PURG_SIV, nothing of
the source or build trees on the way."""
import os
import subprocess
import zipfile

import pexpect
import pytest

import scanner_daemon
import upsieve_bbs
from conftest import run

UPLOAD = "FIRST.ZIP"
INFECTED = "INFECTED.ZIP"


def install(build, prefix):
    run(["cmake", "--install", build, "--prefix", str(prefix)])


def node_settings(prefix, root):
    """The installed settings with the places of this BBS: drive C, the user
    base, no pauses."""
    text = (prefix / "etc" / "upsieve" / "bbshost.toml").read_text()
    for sample, ours in (("/srv/bbs/c", str(root / "c")),
                         ("/srv/bbs/users.sqlite", str(root / "users.sqlite")),
                         ("pause_factor = 1.0", "pause_factor = 0")):
        assert sample in text, sample
        text = text.replace(sample, ours)
    settings = root / "bbshost.toml"
    settings.write_text(text)
    return settings


def lay_out(prefix, root, settings, env):
    """The BBS tree of the sample settings, from the installed share directory."""
    share = prefix / "share" / "upsieve"
    c = root / "c"
    for d in ("UPSIEVE", "PB/TEXT", "PB/MSG", "UPLOAD.1", "FILES/NEW", "FILES/BAD"):
        (c / d).mkdir(parents=True)
    for name in ("UPSIEVE.CFG", "BANNER.TXT", "clamav/UPSIEVE.NDB"):
        (c / "UPSIEVE" / os.path.basename(name)).write_bytes((share / name).read_bytes())
    for screen in (share / "screens").glob("*.ASC"):
        (c / "PB" / "TEXT" / screen.name).write_bytes(screen.read_bytes())
    (c / "PB" / "FILESIDX.PB").write_bytes(b"")
    run([str(prefix / "bin" / "bbshost"), "--config", str(settings), "areas", "1",
         "New uploads", "C:\\FILES\\NEW"], env=env)
    return c


def start_node_clamd(prefix):
    """The node's clamd as README.Debian starts it, on the installed
    clamd.conf with its socket, signature directory and log moved to a
    scratch place: the checker's signatures its whole database."""
    scratch = scanner_daemon.short_directory()
    database = os.path.join(scratch, "clamav")
    os.makedirs(database)
    share = prefix / "share" / "upsieve"
    subprocess.run(["cp", str(share / "clamav" / "UPSIEVE.NDB"), database], check=True)
    config = share / "clamav" / "clamd.conf"
    socket_path, log = os.path.join(scratch, "clamd.ctl"), os.path.join(scratch, "clamd.log")
    text = config.read_text()
    for sample, ours in (("/run/upsieve/clamd.ctl", socket_path),
                         ("/var/lib/clamav", database),
                         ("LogSyslog yes", "LogSyslog no\nLogFile " + log)):
        assert sample in text, sample
        text = text.replace(sample, ours)
    config.write_text(text)
    daemon = scanner_daemon.ScannerDaemon(str(config), socket_path, log)
    daemon.wait_or_raise()
    return daemon


def check_locally(prefix, settings, env):
    """upsieve --local as the sysop at the console; the prompts answered."""
    child = pexpect.spawn(str(prefix / "bin" / "upsieve"),
                          ["--config", str(settings), "--local", "--user", "Sysop Name"],
                          dimensions=(25, 80), timeout=120, env=env)
    patterns = [p for p, _ in upsieve_bbs.ANSWERS] + [pexpect.EOF]
    while (i := child.expect_exact(patterns)) < len(upsieve_bbs.ANSWERS):
        child.send(upsieve_bbs.ANSWERS[i][1])
    child.close()
    return child.exitstatus


def test_an_installed_node_files_its_first_upload(release_build, tmp_path):
    if scanner_daemon.missing():
        pytest.skip("the sample UPSIEVE.CFG scans with clamd: " + scanner_daemon.missing())
    prefix = tmp_path / "prefix"
    install(release_build, prefix)
    clamd = start_node_clamd(prefix)
    root = tmp_path / "bbs"
    root.mkdir()
    settings = node_settings(prefix, root)
    # Only the system's programs on the path: ours come from the prefix.
    env = dict(os.environ, PATH="/usr/bin:/bin", HOME=str(tmp_path))
    c = lay_out(prefix, root, settings, env)
    upsieve_bbs.make_zip(str(c / "UPLOAD.1" / UPLOAD),
                         [("FIRST.TXT", "The first upload of a new node.\n"),
                          ("FILE_ID.DIZ", "FIRST - the first upload\r\n")])
    upsieve_bbs.make_zip(str(c / "UPLOAD.1" / INFECTED),
                         [("PAYLOAD.COM", upsieve_bbs.SIGNATURE + b"\n")])

    assert check_locally(prefix, settings, env) == 0
    filed = c / "FILES" / "NEW" / UPLOAD
    assert filed.is_file(), sorted(os.listdir(c / "FILES" / "BAD"))
    with zipfile.ZipFile(filed) as z:
        assert "FIRST.TXT" in z.namelist()
        assert z.comment, "the banner comment is missing"
    assert UPLOAD in (c / "FILES" / "NEW" / "FILES.BBS").read_text(errors="replace")
    assert UPLOAD.encode() in (c / "PB" / "FILESIDX.PB").read_bytes()
    assert UPLOAD in (c / "PB" / "UPLOAD.LOG").read_text(errors="replace")
    assert (c / "FILES" / "BAD" / INFECTED).is_file()
    assert INFECTED not in (c / "FILES" / "NEW" / "FILES.BBS").read_text(errors="replace")
    assert os.listdir(c / "UPLOAD.1") == []
    # The outside programs were the installed adapters and PURG_SIV (which
    # purges the test directory after a rejection).
    log = (c / "PB" / "BBSHOST.LOG").read_text(errors="replace")
    for program in (prefix / "share" / "upsieve" / "adapters" / "unzip-to",
                    prefix / "share" / "upsieve" / "adapters" / "pkzip",
                    prefix / "bin" / "purg_siv"):
        assert str(program) in log, program
    assert upsieve_bbs.SOURCE not in log and upsieve_bbs.BUILD not in log
    assert "run: /usr/bin/clamdscan --config-file=%s" % (
        prefix / "share" / "upsieve" / "clamav" / "clamd.conf") in log
    clamd.stop()
    subprocess.run(["rm", "-rf", str(prefix)], check=True)
