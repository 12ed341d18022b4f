"""Nodes of one BBS that see its tree under two paths, as machines see a
shared directory under their own mount points: one directory bind-mounted on
two others. Node 1 through mount A and node 2 through mount B check five
uploads each at the same time, while a second run of node 1 through mount B
is turned away. Every file the design note allows on a shared file system
lies in the shared tree; the user base stays on the local disk.

The locks hold across the two paths: the run lock keeps node 1 to one run,
and the FILES.BBS and FILESIDX.PB locks lose nothing and list nothing
twice; the index stays whole and sorted as its insertions keep it."""
import copy
import os
import random
import subprocess
import threading

import pytest

from upsieve_bbs import ANSWERS, local, make_zip

BUSY = "This node is busy with another upload check, please call again later."
UPLOADS = {1: ["NODEA%d.ZIP" % i for i in range(5)], 2: ["NODEB%d.ZIP" % i for i in range(5)]}
CALLERS = {1: "Ann Through A", 2: "Bob Through B"}


@pytest.fixture
def mounts(bbs, tmp_path):
    """The BBS's drive C bind-mounted on two directories; a view of the BBS
    through each (its own settings file naming its mount as drive C)."""
    if os.geteuid() != 0:
        pytest.skip("bind mounts need root")
    views, mounted = {}, []
    try:
        for side in ("A", "B"):
            point = str(tmp_path / ("mount" + side))
            os.makedirs(point)
            result = subprocess.run(["mount", "--bind", bbs.c, point], capture_output=True,
                                    text=True)
            if result.returncode != 0:
                pytest.skip("mount --bind refused: " + result.stderr.strip())
            mounted.append(point)
            view = copy.copy(bbs)
            view.c = point
            view.config = str(tmp_path / ("bbshost-%s.toml" % side))
            with open(bbs.config) as f:
                settings = f.read()
            with open(view.config, "w") as f:
                f.write(settings.replace('C = "%s"' % bbs.c, 'C = "%s"' % point))
            views[side] = view
        yield views
    finally:
        for point in reversed(mounted):
            # A run a failed test left behind may still hold the mount.
            if subprocess.run(["umount", point], capture_output=True).returncode != 0:
                subprocess.run(["umount", "-l", point], check=False)


def make_uploads(bbs, node):
    """Five archives; node 1's first has no FILE_ID.DIZ, so its check waits
    for the caller to type a description."""
    rng = random.Random(node)
    for name in UPLOADS[node]:
        members = [("DATA.BIN", bytes(rng.getrandbits(8) for _ in range(1500)))]
        if name != "NODEA0.ZIP":
            members.append(("FILE_ID.DIZ", "Shared tree upload %s\r\n" % name))
        make_zip(os.path.join(bbs.upload_dir(node), name), members)


def entries(bbs):
    return [line.split()[0] for line in
            bbs.read("FILES/NEW/FILES.BBS").decode("cp437").split("\r\n")
            if line and not line.startswith(" ")]


def test_locks_hold_for_nodes_that_see_one_tree_through_two_mounts(bbs, mounts):
    for node in (1, 2):
        os.makedirs(bbs.upload_dir(node), exist_ok=True)
        make_uploads(bbs, node)
    index_before = bbs.read_index()
    runs = {1: local(mounts["A"], name=CALLERS[1], node=1, timeout=300, keep_screen=False)}
    runs[1].answers(ANSWERS[:5])
    runs[1].expect(ANSWERS[5][0])  # node 1's check waits for a description

    # A second run of node 1, through the other mount.
    second = local(mounts["B"], name="Sysop At Console", node=1, timeout=60, keep_screen=False)
    assert second.read_to_end() == 0
    assert BUSY in second.shown()

    # Node 2 through mount B, while node 1 goes on through mount A.
    runs[2] = local(mounts["B"], name=CALLERS[2], node=2, timeout=300, keep_screen=False)
    runs[1].send(ANSWERS[5][1])

    statuses = {}
    threads = [threading.Thread(target=lambda n=n: statuses.update({n: runs[n].play(timeout=300)}))
               for n in runs]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert statuses == {1: 0, 2: 0}
    for run in runs.values():
        assert BUSY not in run.shown()

    filed = UPLOADS[1] + UPLOADS[2]
    listed = entries(bbs)
    for name in filed:
        assert listed.count(name) == 1, name
    assert bbs.listing("FILES/NEW") == sorted(filed)
    assert bbs.listing("FILES/BAD") == []
    # Area 1 takes each new name in front of the first greater one, so it
    # stays sorted whatever the order of the nodes; area 2 is untouched.
    index = bbs.read_index()
    area1 = [r for r in index_before if r[1] == 1] + [(n, 1) for n in filed]
    assert index == sorted(area1) + [r for r in index_before if r[1] != 1]
    log = bbs.read("PB/UPLOAD.LOG").decode("cp437")
    for name in filed:
        assert log.count("Upload of %-13s" % name) == 1, name
    for node in (1, 2):
        assert os.listdir(bbs.upload_dir(node)) == []
        for leftover in ("SIV_BUSY", "SIV_PROG"):
            assert not os.path.exists(bbs.path("PB/%s.%d" % (leftover, node)))
    counters = bbs.user_counters()
    for node in (1, 2):
        assert counters[CALLERS[node]][0] == len(UPLOADS[node])
