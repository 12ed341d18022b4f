#!/usr/bin/python3
"""Lays out a small demo BBS under the build directory, puts sample uploads
into node 1's receive directory and runs a local check of them in bbshost.

Interactive by default: the caller's screen is this terminal. With
--unattended (or UPSIEVE_DEMO_UNATTENDED=1) the answers are typed by the
script, so it runs from other scripts and CI. At the end it prints where
every file went.
"""

import argparse
import locale
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from upsieve_bbs import SOURCE, Bbs, demo_uploads, find_built  # noqa: E402

CALLER = "Demo Caller"

# What the demo caller answers, by the prompt that asks.
ANSWERS = [
    ("Press Any Key", " "),
    ("Drueck ein Taste", " "),
    ("Your Choice : ", "Z"),
    ("Deine Wahl : ", "Z"),
    ("enter the filenames ? ", "n"),
    ("Dateinamen eingeben ? ", "n"),
    ("upload now ? ", "y"),
    ("Upload zu starten ? ", "y"),
    ("after upload Check ? ", "n"),
    ("nach Upload Check ? ", "n"),
    ("on an empty line", "A description typed by the demo caller\r\r"),
    ("in einer leeren Zeile drueckst", "Eine Beschreibung vom Demo-Anrufer\r\r"),
]


def answer(child):
    """Plays the caller: every prompt of a local check gets its answer."""
    import pexpect

    patterns = [p for p, _ in ANSWERS] + [pexpect.EOF]
    while True:
        i = child.expect_exact(patterns, timeout=120)
        if i == len(ANSWERS):
            return
        child.send(ANSWERS[i][1])


def show(title, lines):
    print("\n== " + title)
    for line in lines or ["(none)"]:
        print("   " + line)


def summary(bbs, build, uploads):
    show("the sample uploads", ["%-13s %s" % u for u in uploads])
    show("MOVEDIR C:\\FILES\\NEW\\", bbs.listing("FILES/NEW"))
    show("BADDIR C:\\FILES\\BAD\\", bbs.listing("FILES/BAD"))
    for listing in ("FILES.BBS", "FILES.PVT"):
        data = bbs.read("FILES/NEW/" + listing)
        if data is not None:
            new = data[len(bbs.files_bbs_before):] if listing == "FILES.BBS" else data
            show(listing + " (new lines)", new.decode("cp437").splitlines())
    show("FILESIDX.PB", ["%-12s area %d" % r for r in bbs.read_index()])
    log = bbs.read("PB/UPLOAD.LOG", b"")
    show("UPLOAD.LOG", log.decode("cp437").splitlines())
    for area in ("1", "2"):
        out = bbs.bbshost(build, "messages", area)
        show("messages in area " + area, (out.stdout + out.stderr).splitlines())
    out = bbs.bbshost(build, "users")
    show("user base", (out.stdout + out.stderr).splitlines())
    show("where the rest is", [
        "demo BBS:        " + bbs.root,
        "host settings:   " + bbs.config,
        "debug log:       " + bbs.path("UPSIEVE/SIV_29.LOG"),
        "host's log:      " + bbs.path("PB/BBSHOST.LOG"),
    ])


def terminal_charset():
    encoding = locale.getpreferredencoding(False).lower().replace("-", "")
    return "utf8" if encoding == "utf8" else "cp437"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--unattended", action="store_true",
                        default=os.environ.get("UPSIEVE_DEMO_UNATTENDED") == "1",
                        help="answer every prompt from the script (UPSIEVE_DEMO_UNATTENDED=1)")
    parser.add_argument("--edition", choices=("en", "de"), default="en")
    parser.add_argument("--two-passes", action="store_true",
                        help="the sample setup with a second scanner pass")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    try:
        bbshost = find_built(build, "host/terminal/bbshost")
        module = find_built(build, "upsieve_%s.so" % args.edition)
    except FileNotFoundError as e:
        sys.exit("demo: %s" % e)
    bbs = Bbs(os.path.join(build, "demo"), two_passes=args.two_passes)
    uploads = demo_uploads(bbs, os.path.join(build, "demo", "work"))
    charset = "cp437" if args.unattended else terminal_charset()
    bbs.write_settings(build, pause=0 if args.unattended else 0.5, charset=charset)
    command = [bbshost, "--config", bbs.config, "--local", "--user", CALLER, module]
    print("demo: " + " ".join(command))
    if args.unattended:
        import pexpect

        child = pexpect.spawn(command[0], command[1:], dimensions=(25, 80),
                              encoding="cp437", codec_errors="replace")
        screen = os.path.join(bbs.root, "screen.log")
        child.logfile_read = open(screen, "w", encoding="cp437", errors="replace")
        answer(child)
        child.close()
        status = child.exitstatus
        print("demo: what the caller saw is in " + screen)
    else:
        status = subprocess.call(command)
    if status:
        print("demo: bbshost ended with %s" % status)
    summary(bbs, build, uploads)
    return 0 if status == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
