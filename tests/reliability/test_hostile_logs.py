"""Names of archive members and descriptions carry control bytes: none of
them reaches the host's log, the debug log or the file list raw, so no line
can be forged or hidden and no reader's screen driven."""
import re

import io
import tarfile
import time

from upsieve_bbs import run_node

# Member names a scanner prints while it scans the unpacked upload.
NAMES = ["EVIL\x1b[2J\x1b]0;owned\x07.TXT", "CR\rFORGED LOG LINE.TXT", "BS\x08\x08\x7fDEL.TXT",
         "NL\nFORGED LINE TWO.TXT"]
RAW = re.compile(rb"[\x00-\x08\x0b-\x0c\x0e-\x1f\x7f]|\r(?!\n)")


def test_control_bytes_in_names_never_reach_a_log_raw(bbs):
    # clamscan without --no-summary names every file it scans in its output.
    cfg = bbs.path("UPSIEVE/UPSIEVE.CFG")
    with open(cfg) as f:
        text = f.read()
    text = re.sub(r"^SCANNER1 .*$", "SCANNER1 CLAMSCAN", text, flags=re.M)
    text = re.sub(r"^SCAN1PARA .*$", r"SCAN1PARA -r -d C:\\UPSIEVE\\UPSIEVE.NDB", text, flags=re.M)
    with open(cfg, "w") as f:
        f.write(text)
    # A tar keeps the names as they are (unzip drops control bytes itself).
    members = [(n, b"harmless\n") for n in NAMES]
    members.append(("FILE_ID.DIZ", b"Names\x1b[5m tool\x07\rFAKE.ZIP     [00] forged\r\n\x1aafter"))
    with tarfile.open(bbs.upload_dir(1) + "/NAMES.TAR", "w") as tar:
        for name, data in members:
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mtime = time.time()  # an old date would stop it before the scan
            tar.addfile(info, io.BytesIO(data))

    status, _ = run_node(bbs, 1, "Mallory Uploader", timeout=300)
    assert status == 0

    host_log = bbs.read("PB/BBSHOST.LOG", b"")
    debug_log = bbs.read("UPSIEVE/SIV_29.LOG", b"")
    files_bbs = bbs.read("FILES/NEW/FILES.BBS", b"")
    for name, data in (("BBSHOST.LOG", host_log), ("SIV_29.LOG", debug_log),
                       ("FILES.BBS", files_bbs)):
        raw = RAW.search(data)
        assert raw is None, (name, data[max(raw.start() - 60, 0):raw.end() + 20])
    # The names did reach the host's log, escaped.
    assert b"FORGED LOG LINE" in host_log
    assert b"EVIL\\x1B[2J\\x1B]0;owned\\x07.TXT" in host_log
    assert b"NAMES.ZIP    [00] Names[5m tool\r\n" in files_bbs
    assert b"\nFAKE.ZIP" not in files_bbs and b"after" not in files_bbs
