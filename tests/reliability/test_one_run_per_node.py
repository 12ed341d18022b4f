"""Two runs on one node at once (a sysop's --local while a caller's check is
under way): the second one is turned away with one line before it touches
anything, and the ten uploads of the first are each filed exactly once."""
import os
import random

from upsieve_bbs import ANSWERS, local, make_zip

UPLOADS = ["TEN%02d.ZIP" % i for i in range(10)]
BUSY = "This node is busy with another upload check, please call again later."


def make_uploads(bbs):
    rng = random.Random(17)
    up = bbs.upload_dir(1)
    os.makedirs(up, exist_ok=True)
    for name in UPLOADS:
        data = bytes(rng.getrandbits(8) for _ in range(2000))
        make_zip(os.path.join(up, name), [("FILE_ID.DIZ", "One of ten\r\n"),
                                          ("DATA.BIN", data)])


def test_second_run_on_a_busy_node_is_turned_away(bbs):
    make_uploads(bbs)
    marker = bbs.path("PB/SIV_BUSY.1")
    first = local(bbs, name="Sysop At Console", node=1, timeout=120, keep_screen=False)
    first.answers(ANSWERS[:5])
    first.expect("Working on")  # the first check is under way
    marker_during = open(marker, "rb").read()
    log_during = bbs.read("UPSIEVE/SIV_29.LOG")

    second = local(bbs, name="Joe Caller", node=1, timeout=60, keep_screen=False)
    assert second.read_to_end() == 0
    assert BUSY in second.shown()
    # Nothing of the node changed: the marker is the first run's, the log
    # got no line from the second run.
    assert open(marker, "rb").read() == marker_during
    assert "Joe Caller" not in bbs.read("UPSIEVE/SIV_29.LOG").decode("cp437")
    assert bbs.read("UPSIEVE/SIV_29.LOG").startswith(log_during)
    # The host's log says why the second call ended at once.
    assert "module: node 1 is busy with another run, this one turned away" in bbs.read_log()

    assert first.play(ANSWERS, timeout=300) == 0
    assert BUSY not in first.shown()
    assert sorted(bbs.listing("FILES/NEW")) == UPLOADS
    assert bbs.listing("FILES/BAD") == []
    assert os.listdir(bbs.upload_dir(1)) == []
    entries = [line.split()[0] for line in
               bbs.read("FILES/NEW/FILES.BBS").decode("cp437").split("\r\n")
               if line and not line.startswith(" ")]
    for name in UPLOADS:
        assert entries.count(name) == 1, name
    index = [n for n, _ in bbs.read_index()]
    for name in UPLOADS:
        assert index.count(name) == 1, name
    log = bbs.read("PB/UPLOAD.LOG").decode("cp437")
    for name in UPLOADS:
        assert log.count("Upload of %s " % name) == 1, name
    assert not os.path.exists(marker)
