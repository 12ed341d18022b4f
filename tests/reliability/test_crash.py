"""Nodes killed with SIGKILL: at random moments of the index update the index
is always whole, the old one or the new one, and a later run works; a node
killed in the middle of a check leaves a state that the recovery menu of the
caller's next run handles."""
import multiprocessing
import os
import random
import signal
import struct
import time

from upsieve_bbs import ANSWERS, Bbs, DESCRIPTION, local, make_zip

TRIALS = 200
BOARDS = 4  # trials run on this many boards at once
INDEX_RECORDS = 40000
UPDATING = "updating index file"


def record(name, area):
    return name.encode().ljust(13, b"\0") + struct.pack("<h", area)


def old_index():
    """Area 1 with names that sort around the trial uploads, then area 2."""
    return b"".join(record("S%06d.ZIP" % i, 1) for i in range(0, INDEX_RECORDS, 2)) + \
        b"".join(record("Z%06d.ZIP" % i, 2) for i in range(INDEX_RECORDS // 2))


def with_added(old, name):
    """The index after the update: `name` in front of the first greater name
    of area 1, else behind the area's last record."""
    records = [old[i:i + 15] for i in range(0, len(old), 15)]
    new = record(name, 1)
    area1 = [i for i, r in enumerate(records) if struct.unpack("<h", r[13:])[0] == 1]
    at = next((i for i in area1 if records[i][:13] > new[:13]), area1[-1] + 1)
    return b"".join(records[:at] + [new] + records[at:])


def new_board(root):
    board = Bbs(root, sysop="Test Sysop", charset="cp437")
    board.write_settings()
    return board


def node(board, user, timeout=120):
    return local(board, name=user, node=1, timeout=timeout, keep_screen=False)


def start_filing(board, name, old):
    """A node that checks one unchecked upload, answered up to the typed
    description; the index update follows at once."""
    with open(board.path("PB/FILESIDX.PB"), "wb") as f:
        f.write(old)
    with open(os.path.join(board.upload_dir(1), name), "w") as f:
        f.write("plain text, filed unchecked\r\n")
    inode = os.stat(board.path("PB/FILESIDX.PB")).st_ino
    child = node(board, "Kim Killed", timeout=60)
    child.index_inode = inode
    child.answers(ANSWERS[:5] + [(DESCRIPTION[0], "Filed unchecked\r\r")])
    return child, child.drain()


def wait_for_copy(board, child, seconds=30):
    """Spins until the node's copy of the index appears: its update is on.
    None when the spin missed it (the node got further first)."""
    copy = board.path("PB/IDX_1.$$$")
    index = board.path("PB/FILESIDX.PB")
    before = child.index_inode
    end = time.monotonic() + seconds
    spins = 0
    while not os.path.exists(copy):
        spins += 1
        if spins % 512 == 0 and (os.stat(index).st_ino != before or time.monotonic() > end):
            return None
    return copy


def kill_during_update(board, name, delay, old):
    """One trial: a node checks one upload and is killed `delay` seconds
    after its copy of the index appeared. What the index is afterwards."""
    child, reader = start_filing(board, name, old)
    seen = wait_for_copy(board, child)
    if seen and delay:
        time.sleep(delay)
    try:
        os.kill(child.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass  # the node ended first, and the screen reader reaped it
    reader.join()
    child.close(force=True)
    with open(board.path("PB/FILESIDX.PB"), "rb") as f:
        index = f.read()
    # The killed run's leftovers: the busy marker, the filing record (this
    # test looks at the index alone, not at the recovery) and the received file.
    for leftover in ("PB/SIV_BUSY.1", "PB/SIV_PROG.1"):
        if os.path.exists(board.path(leftover)):
            os.remove(board.path(leftover))
    for entry in os.listdir(board.upload_dir(1)):
        os.remove(os.path.join(board.upload_dir(1), entry))
    return index if seen else None


def run_board(board, trials, old):
    """The trials of one board, in a process of its own so that no other
    board's spin holds it up; a trial whose update was missed is run again."""
    outcome = {}
    for trial, delay in trials:
        for attempt in range(20):
            name = "T%05d%02d.TXT" % (trial, attempt)
            index = kill_during_update(board, name, delay, old)
            if index is not None:
                outcome[name] = index
                break
    return outcome


def test_index_is_old_or_new_whenever_a_node_dies(tmp_path):
    rng = random.Random(20261222)
    old = old_index()
    boards = [new_board(str(tmp_path / ("board%d" % b))) for b in range(BOARDS)]
    # Calibration: how long the node's copy of the index lives here.
    board = boards[0]
    spans = []
    for attempt in range(20):
        if len(spans) == 3:
            break
        child, reader = start_filing(board, "CALIB%02d.TXT" % attempt, old)
        copy = wait_for_copy(board, child)
        start = time.monotonic()
        while copy and os.path.exists(copy):
            pass
        if copy:
            spans.append(time.monotonic() - start)
        reader.join()
        child.close()
    assert spans, "the index update was never seen"
    span = max(max(spans), 0.001)

    # The copy lives longer on four boards at once than alone (each filing
    # step is flushed to the disk), so the kills reach well past the span.
    plan = [(b, t, rng.choice([0, rng.uniform(0, 3 * span)]))
            for t, b in zip(range(TRIALS), [t % BOARDS for t in range(TRIALS)])]
    with multiprocessing.get_context("fork").Pool(BOARDS) as pool:
        parts = pool.starmap(run_board, [(boards[b], [(n, d) for bn, n, d in plan if bn == b], old)
                                         for b in range(BOARDS)])
    outcome = {}
    for part in parts:
        outcome.update(part)

    olds = news = 0
    for name, index in outcome.items():
        if index == old:
            olds += 1
        elif index == with_added(old, name):
            news += 1
        else:
            raise AssertionError("%s: an index of %d bytes, neither old nor new" % (name, len(index)))
    assert olds + news == TRIALS, "%d trials never saw the update begin" % (TRIALS - len(outcome))
    print("kills survived: %d (old index %d, new index %d), copy lived %.1f ms"
          % (TRIALS, olds, news, span * 1000))
    # The kills fell both before and after the new index took the old one's place.
    assert olds > 0 and news > 0

    # A later run on every board works: no lock or copy left in its way.
    for board in boards:
        with open(board.path("PB/FILESIDX.PB"), "wb") as f:
            f.write(old)
        with open(os.path.join(board.upload_dir(1), "LATER.TXT"), "w") as f:
            f.write("after the kills\r\n")
        status = node(board, "Kim Killed").play(ANSWERS[:5] + [(DESCRIPTION[0], "Later\r\r")])
        assert status == 0
        with open(board.path("PB/FILESIDX.PB"), "rb") as f:
            assert f.read() == with_added(old, "LATER.TXT")


def test_node_killed_in_a_check_is_recovered_by_checking_what_was_received(tmp_path):
    board = new_board(str(tmp_path / "board"))
    names = ["K%d.ZIP" % i for i in range(1, 7)]
    for i, name in enumerate(names):
        make_zip(os.path.join(board.upload_dir(1), name),
                 [("FILE_ID.DIZ", "Killed-run upload %d\r\n" % i), ("DATA.TXT", "x" * 3000)])
    log = board.path("PB/UPLOAD.LOG")

    child = node(board, "Rita Recovered")
    child.answers(ANSWERS[:5])
    end = time.time() + 60
    while time.time() < end:
        if os.path.exists(log) and open(log, "rb").read().count(b"\n") >= 2:
            break
        time.sleep(0.001)
    os.killpg(os.getpgid(child.pid), signal.SIGKILL)
    child.close(force=True)
    assert os.path.exists(board.path("PB/SIV_BUSY.1"))
    left = os.listdir(board.upload_dir(1))
    assert left, "the node finished before the kill"

    # The caller's next run offers recovery; T checks what was received.
    child = node(board, "Rita Recovered")
    child.expect("Your last upload is incomplete")
    child.answer("Your Choice : ", "T")
    status = child.play()
    assert status == 0
    assert not os.path.exists(board.path("PB/SIV_BUSY.1"))
    assert os.listdir(board.upload_dir(1)) == []
    # Every upload filed once: in MOVEDIR, the index and the upload log.
    assert board.listing("FILES/NEW") == names
    index = [n for n, a in board.read_index()]
    for name in names:
        assert index.count(name) == 1, (name, index)
    logged = open(log, "rb").read().decode("cp437")
    for name in names:
        assert logged.count("Upload of %-13s" % name) == 1, (name, logged)
