"""The caller's line drops in the middle of a ZMODEM transfer: what was
received and the busy marker stay, and the same caller's next call offers
the recovery menu, where T checks what came and C goes on uploading."""
import os

from upsieve_bbs import (ANY_KEY, BANNER, HANG_UP, NAMES, NO_HANG_UP, NO_NAMES, PROTOCOL, START,
                         noise, outgoing, remote)


def drop_in_the_second_file(bbs, tmp_path):
    """A first call whose line drops while HUGE.ZIP comes, after ALPHA.ZIP
    came whole; returns the names left in the receive directory."""
    directory, sizes = outgoing(tmp_path, [
        ("ALPHA.ZIP", [("ALPHA.TXT", "The alpha tool.\n")]),
        ("HUGE.ZIP", [("HUGE.BIN", noise(4 << 20, 3))]),
    ])
    first = remote(bbs)
    first.answers([
        BANNER, PROTOCOL, NAMES,
        ("File Name : ", "ALPHA.ZIP\r"),
        ("enclosed in the archive", "Described before the line dropped\r"),
        ("\n", "\r"),
        ("File Name : ", "\r"),
        START, HANG_UP,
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
    return received


def test_dropped_line_then_check_only(bbs, tmp_path):
    received = drop_in_the_second_file(bbs, tmp_path)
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
        second.answer(*ANY_KEY)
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
    users = bbs.bbshost("users").stdout
    assert [line.split()[4] for line in users.splitlines() if line.startswith("Joe")] == ["1"]


def test_dropped_line_then_continue(bbs, tmp_path):
    drop_in_the_second_file(bbs, tmp_path)
    directory, _ = outgoing(tmp_path, [
        ("BRAVO.ZIP", [("FILE_ID.DIZ", "Bravo, sent after the break\r\n"), ("B.TXT", "b\n")])])
    second = remote(bbs)
    second.expect("Your Choice : ")
    second.send("C")
    second.expect("Protocol Selection")
    # No banner: the protocol menu comes first.
    shown = second.terminal.raw.decode("latin-1")
    assert "Press Any Key" not in shown[shown.index("Your last upload"):]
    second.answers([PROTOCOL, NO_NAMES, START, NO_HANG_UP])
    second.expect("OK, let's go...")
    second.send_files(directory, ["BRAVO.ZIP"])
    # The description given before the break went with that call.
    second.answer("on an empty line", "Alpha, described after the break\r\r")
    assert second.finish() == 0
    assert "running in CONTINUE UPLOAD mode" in bbs.read("UPSIEVE/SIV_29.LOG").decode()
    assert bbs.read("FILES/NEW/FILES.BBS") == bbs.files_bbs_before + (
        b"ALPHA.ZIP    [00] Alpha, described after the break\r\n"
        b" +[Uploader : Joe Caller]\r\n"
        b"BRAVO.ZIP    [00] Bravo, sent after the break\r\n"
        b" +[Uploader : Joe Caller]\r\n")
    assert bbs.read("PB/SIV_BUSY.1") is None
