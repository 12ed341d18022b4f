#!/usr/bin/python3
"""Makes the README's picture of the status screen from a real run: a local
check of one upload in bbshost, the caller's screen kept by a terminal
emulator (pyte) until the checks of the file are done, written back as a
code page 437 ANSI file and drawn by ansilove.

    /usr/bin/python3 scripts/status_picture.py [--build build] [--out docs/status-screen]

writes docs/status-screen.ans and docs/status-screen.png.
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests"))
from upsieve_bbs import ANSWERS, SOURCE, Bbs, local, make_zip  # noqa: E402

COLOURS = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]


def ansi(rows):
    """Rows of pyte cells as code page 437 text with ANSI colours."""
    out = bytearray(b"\x1b[0m\x1b[2J\x1b[1;1H")
    for row in rows:
        last = None
        for cell in row[:79]:
            fg = COLOURS.index(cell.fg) if cell.fg in COLOURS else 7
            bg = COLOURS.index(cell.bg) if cell.bg in COLOURS else 0
            look = (fg, bg, cell.bold)
            if look != last:
                out += b"\x1b[0;%s%d;%dm" % (b"1;" if cell.bold else b"", 30 + fg, 40 + bg)
                last = look
            out += cell.char.encode("cp437", "replace")
        out += b"\x1b[0m\r\n"
    return bytes(out)


def capture(build):
    """The status screen of GOODZIP.ZIP once all its bars are drawn."""
    root = tempfile.mkdtemp(prefix="upsieve-picture-")
    bbs = Bbs(os.path.join(root, "bbs"), sysop="Demo Sysop", build=build)
    make_zip(os.path.join(bbs.upload_dir(), "GOODZIP.ZIP"),
             [("README.TXT", "A sound archive with its own description.\n"),
              ("FILE_ID.DIZ", "GOODZIP 1.0 - a well-made upload\r\n"
                              "  described by its own FILE_ID.DIZ\r\n"
                              "  and checked by UPSIEVE\r\n")])
    bbs.write_settings(pause=0, charset="utf8")
    caller = local(bbs, name="Demo Caller", timeout=60)
    caller.play(ANSWERS, timeout=60)
    for snapshot in reversed(caller.terminal.screen.snapshots):
        if "UP-SIEVE v2.10" in snapshot.row(2) and "GOODZIP.ZIP" in snapshot.row(6):
            return snapshot.cells[:23]
    sys.exit("status_picture: the run showed no status screen")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--out", default=os.path.join(SOURCE, "docs", "status-screen"))
    args = parser.parse_args()
    rows = capture(os.path.abspath(args.build))
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out + ".ans", "wb") as f:
        f.write(ansi(rows))
    subprocess.run(["ansilove", "-q", "-o", args.out + ".png", args.out + ".ans"], check=True)
    print("status_picture: wrote %s.ans and %s.png" % (args.out, args.out))


if __name__ == "__main__":
    main()
