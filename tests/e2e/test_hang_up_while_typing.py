"""The caller's line drops while he types the description of an archive
that came without one (ZMODEM with sz over the pty): the archive is in
MOVEDIR but not yet listed. His next call asks for the description again
and files the upload once: one list entry, one index record, one log line,
counted once. A line that drops again while he retypes it changes nothing."""
import os
import sqlite3

import pytest

from upsieve_bbs import (BANNER, DESCRIPTION, NO_HANG_UP, NO_NAMES, PROTOCOL, START, noise,
                         outgoing, remote)

TYPED = "Typed on the next call"


def drop_while_typing(caller):
    """Half a line typed at the description prompt, then the line drops."""
    caller.expect(DESCRIPTION[0])
    caller.send("Half a descr")
    caller.child.ptyproc.fileobj.close()
    caller.child.ptyproc.wait()


@pytest.mark.parametrize("drops", [1, 2], ids=["dropped once", "dropped again on the next call"])
def test_line_dropped_while_typing_is_filed_once_by_the_next_call(bbs, tmp_path, drops):
    directory, sizes = outgoing(tmp_path, [("BARE.ZIP", [("BARE.BIN", noise(5000, 11))])])
    first = remote(bbs)
    first.answers([BANNER, PROTOCOL, NO_NAMES, START, NO_HANG_UP])
    first.expect("OK, let's go...")
    first.send_files(directory, ["BARE.ZIP"])
    drop_while_typing(first)

    # Kept for the next call: the marker, the filing record, the archive in
    # MOVEDIR; nothing listed, indexed or counted yet.
    assert bbs.read("PB/SIV_BUSY.1") is not None
    assert bbs.read("PB/SIV_PROG.1") is not None
    assert "BARE.ZIP" in bbs.listing("FILES/NEW")
    assert bbs.read("FILES/NEW/FILES.BBS") == bbs.files_bbs_before
    assert "BARE.ZIP" not in [n for n, _ in bbs.read_index()]
    assert bbs.user_counters().get("Joe Caller", (0, 0)) == (0, 0)

    for _ in range(drops - 1):
        drop_while_typing(remote(bbs))
    assert bbs.read("FILES/NEW/FILES.BBS") == bbs.files_bbs_before

    last = remote(bbs)
    last.answer(DESCRIPTION[0], TYPED + "\r\r")
    # Then the recovery menu: T checks what is left in the receive directory.
    last.answer("Your Choice : ", "T")
    assert last.finish() == 0

    assert bbs.read("FILES/NEW/FILES.BBS") == bbs.files_bbs_before + (
        b"BARE.ZIP     [00] " + TYPED.encode() + b"\r\n +[Uploader : Joe Caller]\r\n")
    assert [n for n, _ in bbs.read_index()].count("BARE.ZIP") == 1
    assert bbs.read("PB/UPLOAD.LOG").decode("cp437").count("Upload of BARE.ZIP ") == 1
    assert bbs.listing("FILES/NEW").count("BARE.ZIP") == 1
    assert bbs.listing("FILES/BAD") == []
    assert bbs.listing("UPLOAD.1") == []
    for leftover in ("PB/SIV_BUSY.1", "PB/SIV_PROG.1"):
        assert bbs.read(leftover) is None
    assert bbs.user_counters()["Joe Caller"] == (1, sizes["BARE.ZIP"] // 1024)
    with sqlite3.connect(bbs.users) as db:
        assert db.execute("SELECT count(*) FROM counted_filings").fetchone() == (1,)
    assert os.path.exists(bbs.path("FILES/NEW/BARE.ZIP"))
