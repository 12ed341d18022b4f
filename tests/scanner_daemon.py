"""The clamd that the sample configuration's clamdscan asks: one per process
(a test session, the demo), in the foreground, with its socket, database and
log in a temporary directory and the test signatures as its whole database.
It is started when first asked for and stopped when the process ends. A
test may also start one on a configuration of its own (`ScannerDaemon`)."""

import atexit
import os
import shutil
import socket
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SIGNATURES = os.path.join(os.path.dirname(HERE), "contrib", "clamav", "UPSIEVE.NDB")
PACKAGES = "clamav-daemon and clamdscan"

CONFIG = """\
LocalSocket {socket}
LocalSocketMode 666
DatabaseDirectory {database}
TemporaryDirectory {temporary}
LogFile {log}
Foreground yes
MaxFileSize 1024M
MaxScanSize 1024M
MaxFiles 10000
MaxRecursion 64
MaxDirectoryRecursion 64
AlertExceedsMax yes
"""

_daemon = None


def short_directory():
    """A new directory with a short path (a socket's path has room for 107
    bytes), open to callers who are not root (the tests as nobody)."""
    directory = tempfile.mkdtemp(prefix="upsieve-clamd-")
    os.chmod(directory, 0o755)
    return directory


class ScannerDaemon:
    """clamd on `config`, listening on `socket`, writing `log`; by default a
    configuration of its own with the test signatures."""

    def __init__(self, config=None, socket_path=None, log=None):
        self.directory = short_directory()
        if config is None:
            socket_path = os.path.join(self.directory, "clamd.ctl")
            config = os.path.join(self.directory, "clamd.conf")
            log = os.path.join(self.directory, "clamd.log")
            database = os.path.join(self.directory, "database")
            temporary = os.path.join(self.directory, "tmp")
            os.makedirs(database)
            os.makedirs(temporary)
            shutil.copy(SIGNATURES, database)
            with open(config, "w") as f:
                f.write(CONFIG.format(socket=socket_path, database=database,
                                      temporary=temporary, log=log))
        self.socket, self.config, self.log = socket_path, config, log
        self.process = subprocess.Popen([shutil.which("clamd"), "--config-file=" + self.config],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        atexit.register(self.stop)

    def answers(self):
        """Whether clamd answers PING on its socket."""
        try:
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                s.settimeout(5)
                s.connect(self.socket)
                s.sendall(b"zPING\0")
                return s.recv(16).startswith(b"PONG")
        except OSError:
            return False

    def wait_until_ready(self, seconds=60):
        end = time.monotonic() + seconds
        while time.monotonic() < end and self.process.poll() is None:
            if self.answers():
                return True
            time.sleep(0.05)
        return False

    def wait_or_raise(self):
        if not self.wait_until_ready():
            tail = ""
            if self.log and os.path.exists(self.log):
                with open(self.log, errors="replace") as f:
                    tail = f.read()[-2000:]
            self.stop()
            raise RuntimeError("clamd did not answer on its socket:\n" + tail)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.directory, ignore_errors=True)


def missing():
    """Why no clamd can be had here, or None."""
    absent = [p for p in ("clamd", "clamdscan") if not shutil.which(p)]
    if absent:
        return "%s missing (Debian packages %s)" % (" and ".join(absent), PACKAGES)
    return None


def shared_daemon():
    """This process's clamd, started and answering; raises RuntimeError with
    the reason when there is none."""
    global _daemon
    reason = missing()
    if reason:
        raise RuntimeError(reason)
    if _daemon is None:
        daemon = ScannerDaemon()
        daemon.wait_or_raise()
        _daemon = daemon
    return _daemon


def clamdscan_command():
    """The host command of CLAMDSCAN: clamdscan pointed at this process's clamd."""
    return "clamdscan --config-file=" + shared_daemon().config
