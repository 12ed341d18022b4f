"""A telnet port of its own for a quick try, with the socat line of the
README: callers log in over TCP against the user base and reach the upload
checker, each on a node of his own, and the password never comes back."""
import os
import shlex
import signal
import socket
import subprocess

import pytest

from telnet_client import ECHO, WILL, call
from upsieve_bbs import BBSHOST, BUILD, SOURCE, free_port, wait_for


def readme_socat_line():
    with open(os.path.join(SOURCE, "README.md")) as f:
        lines = [line.strip() for line in f if line.strip().startswith("socat ")]
    assert len(lines) == 1, lines
    return lines[0]


@pytest.fixture
def socat_port(tmp_path, bbs):
    """The README's socat line on a free port, running the installed wrapper
    on a BBS of two nodes."""
    bbs.add_settings("[nodes]\nfirst = 1\nlast = 2")
    prefix = tmp_path / "prefix"
    result = subprocess.run(["cmake", "--install", BUILD, "--prefix", str(prefix)],
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    port = free_port()
    line = readme_socat_line().replace("/usr/local/bin/upsieve", str(prefix / "bin" / "upsieve"))
    line = line.replace("TCP-LISTEN:2323", "TCP-LISTEN:%d,bind=127.0.0.1" % port)
    socat = subprocess.Popen(shlex.split(line), start_new_session=True,
                             env=dict(os.environ, UPSIEVE_CONFIG=bbs.config),
                             stderr=open(tmp_path / "socat.log", "wb"))

    def listening():
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            return False

    assert wait_for(listening, 10), "socat does not listen"
    yield port
    os.killpg(socat.pid, signal.SIGTERM)
    socat.wait(timeout=10)


def add_user(bbs, name, password):
    result = subprocess.run([BBSHOST, "--config", bbs.config, "users", "add", name],
                            input=password + "\n", capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr


def test_callers_log_in_on_the_port_each_on_a_node_of_his_own(bbs, socat_port):
    add_user(bbs, "Port Caller", "port secret")
    add_user(bbs, "Other Caller", "other secret")
    first = call(socat_port)
    first.expect("Name: ")
    first.type("Port Caller\r")
    first.expect("Password: ")
    # The client echoes nothing itself once the server took the echo.
    assert first.sent_before(WILL, ECHO, "Password: ")
    first.type("not it\r")
    at = first.expect("Wrong name or password.")
    at = first.expect("Name: ", start=at)
    first.type("Port Caller\r")
    first.expect("Password: ", start=at)
    first.type("port secret\r")
    first.expect("Press Any Key")

    second = call(socat_port)
    second.expect("Name: ")
    second.type("Other Caller\r")
    second.expect("Password: ")
    second.type("other secret\r")
    second.expect("Press Any Key")
    for node in (1, 2):
        assert os.path.exists(bbs.path("PB/SIV_BUSY.%d" % node)), node

    for caller, secret in ((first, b"port secret"), (second, b"other secret")):
        assert secret not in caller.data and b"not it" not in caller.data
        assert secret not in caller.echoed and b"not it" not in caller.echoed
        caller.close()
    log = bbs.read_log()
    assert "login: Port Caller from 127.0.0.1" in log
    assert "login: Other Caller from 127.0.0.1" in log
    assert "secret" not in log and "not it" not in log
