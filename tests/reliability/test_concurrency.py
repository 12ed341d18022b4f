"""Eight nodes at once, each checking 25 uploads into one shared MOVEDIR,
file index, FILES.BBS, UPLOAD.LOG and user base: nothing is lost, torn or
interleaved."""
import os
import random
import re

from upsieve_bbs import make_zip, run_nodes

NODES = 8
PER_NODE = 25
# Two callers, each on four nodes at once, so that the user base's counters
# of one record are updated by several nodes together.
CALLERS = ["Alice Uploader", "Bob Uploader"]


def upload_name(node, i):
    return "N%dF%02d.ZIP" % (node, i)


def diz_lines(node, i):
    return ["Upload %d of node %d" % (i, node), " second line of N%dF%02d" % (node, i)]


def make_uploads(bbs):
    rng = random.Random(20261222)
    sizes = {}
    for node in range(1, NODES + 1):
        up = bbs.upload_dir(node)
        os.makedirs(up, exist_ok=True)
        for i in range(PER_NODE):
            path = os.path.join(up, upload_name(node, i))
            # Incompressible data, so the kilobyte counters grow.
            data = bytes(rng.getrandbits(8) for _ in range(1500 + rng.randrange(3000)))
            make_zip(path, [("FILE_ID.DIZ", "\r\n".join(diz_lines(node, i)) + "\r\n"),
                            ("DATA.BIN", data)])
            sizes[upload_name(node, i)] = os.path.getsize(path)
    return sizes


def entries_of(files_bbs):
    """FILES.BBS split into entries: a line that starts in column 1 opens one."""
    entries = []
    for line in files_bbs.split("\r\n"):
        if line == "":
            continue
        if line.startswith(" "):
            assert entries, "continuation line without an entry: %r" % line
            entries[-1].append(line)
        else:
            entries.append([line])
    return entries


def test_eight_nodes_check_200_uploads_into_shared_files(bbs):
    sizes = make_uploads(bbs)
    before = bbs.read_index()
    callers = [(node, CALLERS[node % 2]) for node in range(1, NODES + 1)]

    results = run_nodes(bbs, callers)

    assert results == {node: 0 for node in range(1, NODES + 1)}
    expected = set(sizes)

    # Every upload filed in MOVEDIR, none left behind or rejected.
    assert set(bbs.listing("FILES/NEW")) == expected
    assert bbs.listing("FILES/BAD") == []
    for node in range(1, NODES + 1):
        assert os.listdir(bbs.upload_dir(node)) == []

    # The index: every old record and all 200 new ones, whole, in area order
    # and, within the area, in name order.
    raw = bbs.read("PB/FILESIDX.PB")
    assert len(raw) % 15 == 0
    index = bbs.read_index()
    assert len(index) == len(before) + NODES * PER_NODE
    assert sorted(index) == sorted(before + [(n, 1) for n in expected])
    areas = [a for _, a in index]
    assert areas == sorted(areas)
    area1 = [n for n, a in index if a == 1]
    assert area1 == sorted(area1)

    # FILES.BBS: the old entry and 200 whole entries, each with its own lines.
    files_bbs = bbs.read("FILES/NEW/FILES.BBS")
    assert files_bbs.startswith(bbs.files_bbs_before)
    entries = entries_of(files_bbs[len(bbs.files_bbs_before):].decode("cp437"))
    assert len(entries) == NODES * PER_NODE
    seen = set()
    for entry in entries:
        name = entry[0][:12].strip()
        node, i = int(name[1]), int(name[3:5])
        first, second = diz_lines(node, i)
        assert entry == ["%-13s[00] %s" % (name, first), " +" + second,
                         " +[Uploader : %s]" % CALLERS[node % 2]], entry
        seen.add(name)
    assert seen == expected

    # UPLOAD.LOG: 200 whole lines, one per upload.
    log = bbs.read("PB/UPLOAD.LOG").decode("cp437")
    assert log.endswith("\r\n")
    lines = log.split("\r\n")[:-1]
    assert len(lines) == NODES * PER_NODE
    line = re.compile(r"^\d\d-[A-Z][a-z][a-z]-\d+ \d\d:\d\d:\d\d Upload of (\S+) +by (.+)$")
    logged = set()
    for text in lines:
        m = line.match(text)
        assert m, text
        assert m.group(2) == CALLERS[int(m.group(1)[1]) % 2]
        logged.add(m.group(1))
    assert logged == expected

    # The user base: each caller's uploads and kilobytes from all four nodes.
    counters = bbs.user_counters()
    for parity, caller in enumerate(CALLERS):
        mine = [n for n in expected if int(n[1]) % 2 == parity]
        assert counters[caller] == (len(mine), sum(sizes[n] // 1024 for n in mine)), caller
