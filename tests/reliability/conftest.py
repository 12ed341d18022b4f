"""A shared BBS for the reliability tests: nodes run as separate bbshost
processes with local callers, the real module, archivers and scanner, and a
caller played by pexpect who answers every prompt of a local check."""
import os
import re
import sys
import threading

import pexpect
import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "scripts"))
from upsieve_bbs import Bbs, make_zip, write  # noqa: E402,F401

BUILD = os.environ.get("UPSIEVE_BUILD_DIR", os.path.join(SOURCE, "build"))
BBSHOST = os.path.join(BUILD, "host", "terminal", "bbshost")
MODULE = os.path.join(BUILD, "upsieve_en.so")

pytestmark = pytest.mark.skipif(not os.path.exists(BBSHOST) or not os.path.exists(MODULE),
                                reason="bbshost or the module not built")

# What a caller answers in a local check, by the prompt that asks.
ANSWERS = [
    ("Press Any Key", " "),
    ("Your Choice : ", "Z"),
    ("enter the filenames ? ", "n"),
    ("upload now ? ", "y"),
    ("after upload Check ? ", "n"),
    ("on an empty line", "Typed by the caller\r\r"),
]


@pytest.fixture
def bbs(tmp_path):
    board = Bbs(str(tmp_path / "bbs"), sysop="Test Sysop")
    board.write_settings(BUILD, pause=0, charset="cp437")
    return board


def add_settings(bbs, text):
    """Appends TOML to the host's settings (new tables only)."""
    with open(bbs.config, "a") as f:
        f.write("\n" + text + "\n")


def spawn_node(bbs, node, user, timeout=120):
    child = pexpect.spawn(BBSHOST, ["--config", bbs.config, "--local", "--user", user,
                                    "--node", str(node), MODULE],
                          dimensions=(25, 80), timeout=timeout, encoding="cp437",
                          codec_errors="replace")
    child.screen = []
    return child


def play_caller(child, answers=ANSWERS, timeout=120):
    """Answers prompts until bbshost ends; returns its exit status."""
    patterns = [p for p, _ in answers] + [pexpect.EOF]
    while True:
        i = child.expect_exact(patterns, timeout=timeout)
        child.screen.append(child.before)
        if i == len(answers):
            child.close()
            return child.exitstatus
        child.send(answers[i][1])


def run_node(bbs, node, user, answers=ANSWERS, timeout=120):
    child = spawn_node(bbs, node, user, timeout)
    status = play_caller(child, answers, timeout)
    return status, "".join(child.screen)


def run_nodes(bbs, callers, timeout=300):
    """Runs one node per (node, user) at the same time; their exit statuses."""
    results = {}

    def one(node, user):
        try:
            results[node] = run_node(bbs, node, user, timeout=timeout)[0]
        except Exception as e:  # a hung or failed node is a result too
            results[node] = repr(e)

    threads = [threading.Thread(target=one, args=c) for c in callers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return results


def programs_run(bbs):
    """The host commands the program runner started, from the host's log."""
    log = bbs.read("PB/BBSHOST.LOG", b"").decode("latin-1")
    return [line[len("run: "):].split(" ")[0] for line in log.splitlines()
            if line.startswith("run: ")]


def configured_programs(bbs):
    """The host commands of the [programs] table, as the runner starts them."""
    text = open(bbs.config).read()
    found = set()
    for m in re.finditer(r'^\S+ = (?:\{ command = )?"([^"]+)"', text, re.M):
        command = m.group(1)
        if "/" not in command:
            for d in os.environ.get("PATH", "").split(":"):
                if os.path.exists(os.path.join(d, command)):
                    command = os.path.join(d, command)
                    break
        found.add(command)
    return found


def user_counters(bbs):
    """Name -> (uploads, kB) from the sysop's users command."""
    out = bbs.bbshost(BUILD, "users").stdout
    counters = {}
    for line in out.splitlines()[1:]:
        m = re.match(r"(.{35}) (.{20}) +(\d+) +(\d+) ", line)
        if m:
            counters[m.group(1).strip()] = (int(m.group(3)), int(m.group(4)))
    return counters
