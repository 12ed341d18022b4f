"""A caller who asked to end the call after the check: no key is waited for,
the countdown runs out, and the caller's line is hung up."""
import os

from upsieve_bbs import BANNER, HANG_UP, NAMES, PROTOCOL, START, outgoing, remote


def test_countdown_then_hang_up(bbs, tmp_path):
    directory, sizes = outgoing(tmp_path, [("ALPHA.ZIP", [("ALPHA.TXT", "The alpha tool.\n")])])
    with open(os.path.join(directory, "BROKEN.ZIP"), "wb") as f:
        f.write(b"PK\x03\x04 this is no archive at all")
    caller = remote(bbs)
    caller.answers([
        BANNER, PROTOCOL, NAMES,
        ("File Name : ", "ALPHA.ZIP\r"),
        ("enclosed in the archive", "Alpha before the hang-up\r"),
        ("\n", "\r"),
        ("File Name : ", "\r"),
        START, HANG_UP,
    ])
    caller.expect("OK, let's go...")
    caller.send_files(directory, ["ALPHA.ZIP", "BROKEN.ZIP"])
    # The broken archive's report waits a second instead of asking for a key.
    caller.expect("Terminating call")
    assert caller.finish() == 0

    report = caller.screens("Working on:", "BROKEN.ZIP")[-1]
    assert report.row(22)[3:].rstrip(" \u2502") == "Can Not De-Compress your Upload. !! Wait......"
    screen = caller.terminal.all_screens()[-1]
    assert screen.row(3) == "Press A to terminate call or W to continue"
    assert screen.row(5) == "Terminating call ..10..9..8..7..6..5..4..3..2..1"
    host_log = bbs.read("PB/BBSHOST.LOG").decode()
    assert host_log.index("call ended by the module") < host_log.index("module returned")
    assert bbs.read("PB/SIV_BUSY.1") is None
    assert bbs.listing("FILES/BAD") == ["BROKEN.ZIP"]
    assert bbs.read("FILES/NEW/FILES.BBS").endswith(
        b"ALPHA.ZIP    [00] Alpha before the hang-up\r\n +[Uploader : Joe Caller]\r\n")
