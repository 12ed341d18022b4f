"""The clamd that the sample configuration's clamdscan asks: one per process
(a test session, the demo), in the foreground, with its socket, database and
log in a temporary directory and the test signatures as its whole database.
It is started when first asked for and stopped when the process ends."""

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


class ScannerDaemon:
    def __init__(self):
        self.directory = tempfile.mkdtemp(prefix="upsieve-clamd-")
        # Callers that are not root (the tests as nobody) reach the socket.
        os.chmod(self.directory, 0o755)
        self.socket = os.path.join(self.directory, "clamd.ctl")
        self.config = os.path.join(self.directory, "clamd.conf")
        self.log = os.path.join(self.directory, "clamd.log")
        database = os.path.join(self.directory, "database")
        temporary = os.path.join(self.directory, "tmp")
        os.makedirs(database)
        os.makedirs(temporary)
        shutil.copy(SIGNATURES, database)
        with open(self.config, "w") as f:
            f.write(CONFIG.format(socket=self.socket, database=database, temporary=temporary,
                                  log=self.log))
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
        if not daemon.wait_until_ready():
            with open(daemon.log, errors="replace") as f:
                tail = f.read()[-2000:]
            daemon.stop()
            raise RuntimeError("clamd did not answer on its socket:\n" + tail)
        _daemon = daemon
    return _daemon


def clamdscan_command():
    """The host command of CLAMDSCAN: clamdscan pointed at this process's clamd."""
    return "clamdscan --config-file=" + shared_daemon().config
