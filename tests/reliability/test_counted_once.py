"""A node killed at seeded moments of a batch's check, then the caller's next
call: the caller's counters in the user base match what was filed, each
filed upload counted once with its kilobytes, however many kills and
recoveries it went through."""
import os
import random
import signal
import sqlite3
import time

from upsieve_bbs import ANSWERS, DESCRIPTION, local, make_zip, noise

CALLER = "Cora Counted"
TRIALS = 16
BATCH = 3
RECOVERY = "Your last upload is incomplete"


def make_batch(bbs, trial):
    """Three archives of a few kilobytes in the receive directory; their sizes."""
    sizes = {}
    for i in range(BATCH):
        name = "C%02d%d.ZIP" % (trial, i)
        path = make_zip(os.path.join(bbs.upload_dir(1), name),
                        [("FILE_ID.DIZ", "Counted upload %d/%d\r\n" % (trial, i)),
                         ("DATA.BIN", noise(1500 + 1100 * i, trial * 10 + i))])
        sizes[name] = os.path.getsize(path)
    return sizes


def listed(bbs):
    return [line.split()[0] for line in
            bbs.read("FILES/NEW/FILES.BBS").decode("cp437").split("\r\n")
            if line and not line.startswith(" ")]


def wait_for_marker(bbs):
    """Spins until the busy marker is there: the check is under way."""
    marker = bbs.path("PB/SIV_BUSY.1")
    end = time.monotonic() + 30
    while not os.path.exists(marker):
        assert time.monotonic() < end, "the check never began"


def run_killed_after(bbs, delay):
    """A check of what is in the receive directory, killed `delay` seconds
    after its busy marker appeared (or ended by itself first)."""
    child = local(bbs, name=CALLER, node=1, timeout=120, keep_screen=False)
    child.answers(ANSWERS[:4])
    reader = child.drain()
    child.send(ANSWERS[4][1])
    wait_for_marker(bbs)
    time.sleep(delay)
    try:
        os.killpg(os.getpgid(child.pid), signal.SIGKILL)
    except ProcessLookupError:
        pass  # the run ended first
    reader.join()
    child.close(force=True)


def call_again(bbs):
    """The caller's next call: the upload the killed run was filing is
    finished first (he may be asked for its description again), then T
    checks what the killed run received."""
    child = local(bbs, name=CALLER, node=1, timeout=120, keep_screen=False)
    while child.child.expect_exact([RECOVERY, DESCRIPTION[0]]) == 1:
        child.send(DESCRIPTION[1])
    child.answer("Your Choice : ", "T")
    assert child.play([ANSWERS[0], ANSWERS[5]]) == 0


def test_counters_match_what_was_filed_whatever_kills_the_node(bbs):
    rng = random.Random(20261222)
    # How long a whole batch's check takes here: the kills fall across it.
    make_batch(bbs, 99)
    child = local(bbs, name=CALLER, node=1, timeout=120, keep_screen=False)
    child.answers(ANSWERS[:4])
    child.send(ANSWERS[4][1])
    wait_for_marker(bbs)
    start = time.monotonic()
    assert child.read_to_end() == 0
    span = time.monotonic() - start
    sizes = {}
    recovered = 0
    for trial in range(TRIALS):
        sizes.update(make_batch(bbs, trial))
        run_killed_after(bbs, rng.uniform(0, span))
        if os.path.exists(bbs.path("PB/SIV_BUSY.1")):
            recovered += 1
            call_again(bbs)
    assert recovered >= TRIALS // 4, "most kills came after the run had ended"

    entries = listed(bbs)
    filed = [name for name in sizes if name in entries]
    for name in filed:
        assert entries.count(name) == 1, name
    assert not os.path.exists(bbs.path("PB/SIV_PROG.1"))
    # The calibration batch and every filed upload, each counted once.
    calibration = [n for n in entries if n.startswith("C99")]
    with sqlite3.connect(bbs.users) as db:
        rows = db.execute("SELECT key, uploads, upload_kb FROM counted_filings"
                          " WHERE name = ?", (CALLER,)).fetchall()
    counted = {}
    for key, uploads, kb in rows:
        counted.setdefault(key.rsplit(" as ", 1)[1], []).append((uploads, kb))
    for name in filed:
        assert counted.get(name) == [(1, sizes[name] // 1024)], (name, counted.get(name))
    assert sorted(counted) == sorted(filed + calibration)
    uploads, kb = bbs.user_counters()[CALLER]
    assert uploads == len(filed) + len(calibration)
    assert kb == sum(sizes[n] // 1024 for n in filed) + sum(u[0][1] for n, u in counted.items()
                                                             if n in calibration)
    print("%d kills, %d recovered, %d of %d uploads filed"
          % (TRIALS, recovered, len(filed), len(sizes)))
