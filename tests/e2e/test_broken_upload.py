"""The caller's line drops in the middle of a ZMODEM transfer: what was
received and the busy marker stay, and the same caller's next call offers
the recovery menu, where T checks what came."""
import os

from conftest import BUILD, noise, outgoing, remote


def test_dropped_line_then_check_only(bbs, tmp_path):
    directory, sizes = outgoing(tmp_path, [
        ("ALPHA.ZIP", [("ALPHA.TXT", "The alpha tool.\n")]),
        ("HUGE.ZIP", [("HUGE.BIN", noise(4 << 20, 3))]),
    ])
    first = remote(bbs)
    first.answers([
        ("Press Any Key", " "),
        ("Your Choice : ", "Z"),
        ("enter the filenames ? ", "y"),
        ("File Name : ", "ALPHA.ZIP\r"),
        ("enclosed in the archive", "Described before the line dropped\r"),
        ("\n", "\r"),
        ("File Name : ", "\r"),
        ("upload now ? ", "y"),
        ("after upload Check ? ", "y"),
    ])
    first.expect("OK, let's go...")
    first.send_and_drop(directory, ["ALPHA.ZIP", "HUGE.ZIP"],
                        after_bytes=sizes["ALPHA.ZIP"] + (1 << 20))

    # The run ended at once, without its clean-up.
    assert bbs.read("PB/SIV_BUSY.1")[:11] == b"Joe Caller\0"
    with open(os.path.join(directory, "ALPHA.ZIP"), "rb") as f:
        assert bbs.read("UPLOAD.1/ALPHA.ZIP") == f.read()
    assert bbs.read("PB/SIV_DESC.1") is not None
    assert "the caller hung up" in bbs.read("PB/BBSHOST.LOG").decode()
    received = bbs.listing("UPLOAD.1")
    assert received[0] == "ALPHA.ZIP"

    second = remote(bbs)
    second.expect("Your last upload is incomplete (maybe Carrier lost ? )")
    second.expect("Your Choice : ")
    menu = second.terminal.find("Your last upload is incomplete")[-1]
    for row, key in ((6, "C"), (7, "T"), (8, "L")):
        assert menu.row(row)[20:23] == "(%s)" % key
    second.send("x")  # not a choice: the menu keeps waiting
    second.send("t")
    # A part of HUGE.ZIP that rz kept is no archive: the key ends its report.
    while "HUGE.ZIP" in received:
        second.answer("Press Any Key", " ")
        received.remove("HUGE.ZIP")
    assert second.finish() == 0

    log = bbs.read("UPSIEVE/SIV_29.LOG").decode()
    assert "running in CHECK ONLY mode" in log
    assert "received file         = ALPHA.ZIP" in log
    # No dialogue, no transfer and no countdown although the caller had
    # asked to end the call; the description he gave before is used.
    assert "Terminating call" not in second.terminal.raw.decode("latin-1")
    assert "call ended by the module" not in bbs.read("PB/BBSHOST.LOG").decode()
    assert bbs.read("FILES/NEW/FILES.BBS") == bbs.files_bbs_before + (
        b"ALPHA.ZIP    [00] Described before the line dropped\r\n"
        b" +[Uploader : Joe Caller]\r\n")
    assert bbs.read("PB/SIV_BUSY.1") is None
    assert bbs.listing("UPLOAD.1") == []
    users = bbs.bbshost(BUILD, "users").stdout
    assert [line.split()[4] for line in users.splitlines() if line.startswith("Joe")] == ["1"]
