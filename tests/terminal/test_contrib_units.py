"""The systemd units of contrib/systemd: systemd itself finds nothing wrong
with them, the socket hands each connection to its own service, and the
service runs unprivileged, hardened, with the BBS tree of the sample settings
as the only place it writes."""
import configparser
import os
import shutil
import subprocess
import tomllib

import pytest

from upsieve_bbs import BBSHOST

CONTRIB = os.path.join(os.path.dirname(__file__), "..", "..", "contrib")
UNITS = os.path.join(CONTRIB, "systemd")


def read_unit(name):
    unit = configparser.ConfigParser(strict=False, interpolation=None)
    unit.optionxform = str
    unit.read(os.path.join(UNITS, name))
    return unit


@pytest.mark.skipif(shutil.which("systemd-analyze") is None,
                    reason="systemd-analyze is not installed on this machine")
def test_systemd_finds_nothing_to_complain_about(tmp_path):
    # verify wants the program to exist: the built bbshost stands in for the
    # installed wrapper.
    bbshost = shutil.which(BBSHOST) or BBSHOST
    for name in ("upsieve.socket", "upsieve@.service"):
        with open(os.path.join(UNITS, name)) as f:
            text = f.read()
        (tmp_path / name).write_text(text.replace("/usr/local/bin/upsieve", bbshost))
    result = subprocess.run(["systemd-analyze", "verify", str(tmp_path / "upsieve.socket"),
                             str(tmp_path / "upsieve@.service")],
                            capture_output=True, text=True, timeout=60)
    complaints = [line for line in (result.stdout + result.stderr).splitlines()
                  if "upsieve" in line]
    assert result.returncode == 0 and not complaints, result.stdout + result.stderr


def test_socket_accepts_each_connection_within_limits():
    socket = read_unit("upsieve.socket")["Socket"]
    assert socket["ListenStream"]
    assert socket["Accept"] == "yes"
    assert int(socket["MaxConnections"]) > int(socket["MaxConnectionsPerSource"]) > 0


def test_service_runs_unprivileged_and_writes_only_the_bbs_tree():
    service = read_unit("upsieve@.service")["Service"]
    assert service["ExecStart"].split()[1:] == ["--node", "auto", "--login"]
    assert service["StandardInput"] == "socket" and service["StandardOutput"] == "socket"
    assert service["User"] not in ("", "root", "0")
    for key, value in (("NoNewPrivileges", "yes"), ("ProtectSystem", "strict"),
                       ("PrivateTmp", "yes"), ("ProtectHome", "yes"),
                       ("CapabilityBoundingSet", "")):
        assert service[key] == value, key
    writable = service["ReadWritePaths"].split()
    with open(os.path.join(CONTRIB, "bbshost.toml"), "rb") as f:
        settings = tomllib.load(f)
    # Everything the sample settings have bbshost write: the drives (the
    # host's log, busy markers and files live there) and the user base.
    for path in [*settings["drives"].values(), settings["host"]["users"]]:
        assert any(os.path.commonpath([path, w]) == w for w in writable), path
