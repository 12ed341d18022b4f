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

import pexpect
import pyte

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from upsieve_bbs import SOURCE, Bbs, find_built, make_zip  # noqa: E402

COLOURS = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]


class RecordingScreen(pyte.Screen):
    """Keeps what was on the screen each time the host clears it."""

    def __init__(self):
        super().__init__(80, 25)
        self.snapshots = []

    def erase_in_display(self, how=0, *args, **kwargs):
        if how == 2:
            self.snapshots.append([[self.buffer[y][x] for x in range(80)] for y in range(25)])
        super().erase_in_display(how, *args, **kwargs)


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
            out += cell.data.encode("cp437", "replace")
        out += b"\x1b[0m\r\n"
    return bytes(out)


def capture(build):
    """The status screen of GOODZIP.ZIP once all its bars are drawn."""
    root = tempfile.mkdtemp(prefix="upsieve-picture-")
    bbs = Bbs(os.path.join(root, "bbs"), sysop="Demo Sysop")
    make_zip(os.path.join(bbs.upload_dir(), "GOODZIP.ZIP"),
             [("README.TXT", "A sound archive with its own description.\n"),
              ("FILE_ID.DIZ", "GOODZIP 1.0 - a well-made upload\r\n"
                              "  described by its own FILE_ID.DIZ\r\n"
                              "  and checked by UPSIEVE\r\n")])
    bbs.write_settings(build, pause=0, charset="utf8")
    screen = RecordingScreen()
    stream = pyte.ByteStream(screen)

    class Feed:
        def write(self, data):
            stream.feed(data)

        def flush(self):
            pass

    child = pexpect.spawn(find_built(build, "host/terminal/bbshost"),
                          ["--config", bbs.config, "--local", "--user", "Demo Caller",
                           find_built(build, "upsieve_en.so")], dimensions=(25, 80), timeout=60)
    child.logfile_read = Feed()
    for prompt, keys in (("Press Any Key", " "), ("Your Choice : ", "Z"),
                         ("enter the filenames ? ", "n"), ("upload now ? ", "y"),
                         ("after upload Check ? ", "n")):
        child.expect_exact(prompt)
        child.send(keys)
    child.expect(pexpect.EOF)
    child.close()
    for rows in reversed(screen.snapshots):
        text = ["".join(c.data for c in row) for row in rows]
        if "UP-SIEVE v2.10" in text[1] and "GOODZIP.ZIP" in text[5]:
            return rows[:23]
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
