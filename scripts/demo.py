#!/usr/bin/python3
"""Lays out a small demo BBS under the build directory, puts sample uploads
into node 1's receive directory and runs a local check of them in bbshost.

Interactive in a terminal: the caller's screen is this terminal. With
--unattended (or UPSIEVE_DEMO_UNATTENDED=1), or when standard input or output
is no terminal (a pipe, CI), the answers are typed by the script. At the end
it prints where every file went.
"""

import argparse
import locale
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests"))
import upsieve_bbs  # noqa: E402
from upsieve_bbs import SOURCE, Bbs, Caller, demo_uploads, find_built  # noqa: E402

CALLER = "Demo Caller"

# What the demo caller answers in either edition, with descriptions of his own.
ANSWERS = upsieve_bbs.ANSWERS[:-1] + upsieve_bbs.ANSWERS_DE[:-1] + [
    (upsieve_bbs.DESCRIPTION[0], "A description typed by the demo caller\r\r"),
    (upsieve_bbs.ANSWERS_DE[-1][0], "Eine Beschreibung vom Demo-Anrufer\r\r"),
]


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
        out = bbs.bbshost("messages", area)
        show("messages in area " + area, (out.stdout + out.stderr).splitlines())
    out = bbs.bbshost("users")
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

    if not args.unattended and not (sys.stdin.isatty() and sys.stdout.isatty()):
        # No caller at this end (a pipe, CI): the script answers for him.
        print("demo: no terminal here, so the demo caller's answers come from the script")
        args.unattended = True
    build = os.path.abspath(args.build)
    try:
        bbshost = find_built(build, "host/terminal/bbshost")
        module = find_built(build, "upsieve_%s.so" % args.edition)
    except FileNotFoundError as e:
        sys.exit("demo: %s" % e)
    bbs = Bbs(os.path.join(build, "demo"), two_passes=args.two_passes, build=build)
    uploads = demo_uploads(bbs, os.path.join(build, "demo", "work"))
    charset = "cp437" if args.unattended else terminal_charset()
    bbs.write_settings(pause=0 if args.unattended else 0.5, charset=charset)
    command = [bbshost, "--config", bbs.config, "--local", "--user", CALLER, module]
    print("demo: " + " ".join(command))
    if args.unattended:
        caller = Caller(bbs, module, ["--local", "--user", CALLER], keep_screen=False)
        status = caller.play(ANSWERS, timeout=120)
        screen = os.path.join(bbs.root, "screen.log")
        with open(screen, "w", encoding="cp437", errors="replace") as f:
            f.write(caller.shown())
        print("demo: what the caller saw is in " + screen)
    else:
        status = subprocess.call(command)
    if status:
        print("demo: bbshost ended with %s" % status)
    summary(bbs, build, uploads)
    return 0 if status == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
