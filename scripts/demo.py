#!/usr/bin/python3
"""Lays out a small demo BBS under the build directory, puts sample uploads
into node 1's receive directory and runs a local check of them in bbshost.

Interactive by default: the caller's screen is this terminal. With
--unattended (or UPSIEVE_DEMO_UNATTENDED=1) the answers are typed by the
script, so it runs from other scripts and CI. At the end it prints where
every file went.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import time
import zipfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIGNATURE = b"UPSIEVE-TEST-SIGNATURE-7F3A9C"
CALLER = "Demo Caller"


def find(build, *names):
    for name in names:
        for top, _, files in os.walk(build):
            if os.path.basename(name) in files and top.endswith(os.path.dirname(name)):
                return os.path.join(top, os.path.basename(name))
    sys.exit("demo: %s not found under %s; build first" % (names[0], build))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("cp437"))


def index_record(name, area):
    return name.encode().ljust(13, b"\0") + struct.pack("<h", area)


def area_record(name, directory):
    record = bytearray(266)
    record[0:len(name)] = name.encode()
    record[160:160 + len(directory)] = directory.encode()
    return bytes(record)


def make_zip(path, members, when=None):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=when or time.localtime()[:6])
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


def lay_out(demo):
    """The demo BBS: drive C with the module's home, the host's system
    directory, one node's receive directory and a file area."""
    if os.path.exists(demo):
        shutil.rmtree(demo)
    c = os.path.join(demo, "c")
    for d in ("UPSIEVE", "PB/TEXT", "PB/MSG", "UPLOAD.1", "FILES/NEW", "FILES/BAD", "DOWNLOAD"):
        os.makedirs(os.path.join(c, d), exist_ok=True)
    contrib = os.path.join(SOURCE, "contrib")
    shutil.copy(os.path.join(contrib, "UPSIEVE.CFG"), os.path.join(c, "UPSIEVE"))
    shutil.copy(os.path.join(contrib, "BANNER.TXT"), os.path.join(c, "UPSIEVE"))
    shutil.copy(os.path.join(contrib, "clamav", "UPSIEVE.NDB"), os.path.join(c, "UPSIEVE"))
    for screen in ("SIV__PA.ASC", "SIV_VIR.ASC"):
        shutil.copy(os.path.join(contrib, "screens", screen), os.path.join(c, "PB", "TEXT"))
    write(os.path.join(c, "PB", "FILECFG.PRO"),
          area_record("New uploads", r"C:\FILES\NEW") + area_record("Older files", r"C:\DOWNLOAD"))
    write(os.path.join(c, "PB", "FILESIDX.PB"),
          index_record("ALREADY.ZIP", 1) + index_record("DUPE.ZIP", 1) + index_record("ZZTOP.ZIP", 1)
          + index_record("OLDTOOL.ARJ", 2))
    write(os.path.join(c, "FILES", "NEW", "FILES.BBS"),
          "ALREADY.ZIP  [00] A file that was here before the demo\r\n")
    return c


def sample_uploads(c, build):
    """One upload of every kind the checker tells apart."""
    up = os.path.join(c, "UPLOAD.1")
    tmp = os.path.join(build, "demo", "work")
    os.makedirs(tmp, exist_ok=True)
    make_zip(os.path.join(up, "GOODZIP.ZIP"),
             [("README.TXT", "A sound archive with its own description.\n"),
              ("FILE_ID.DIZ", "GOODZIP - a well-made upload\r\n described by its FILE_ID.DIZ\r\n")])
    text = os.path.join(tmp, "TOOLS.TXT")
    write(text, "Tools packed with ARJ; repacked into ZIP by the checker.\n")
    subprocess.run(["arj", "a", "-y", "-e", os.path.join(up, "TOOLS.ARJ"), text],
                   check=True, stdout=subprocess.DEVNULL)
    write(os.path.join(up, "BROKEN.ZIP"), b"PK\x03\x04 this is no archive at all")
    make_zip(os.path.join(up, "OLDIE.ZIP"), [("OLD.TXT", "Written long ago.\n")],
             when=(1990, 6, 1, 12, 0, 0))
    make_zip(os.path.join(up, "INFECTED.ZIP"), [("PAYLOAD.COM", SIGNATURE + b"\n")])
    make_zip(os.path.join(up, "DUPE.ZIP"), [("DUPE.TXT", "Already in the file base.\n")])
    write(os.path.join(up, "NOTES.TXT"), "A plain text file: filed without a check.\r\n")


def settings(demo, c, build, pause):
    adapters = os.path.join(SOURCE, "contrib", "adapters")
    purg_siv = find(build, "purge/purg_siv")
    text = f"""# bbshost settings of the demo BBS
[drives]
C = "{c}"

[host]
home = 'C:\\UPSIEVE'
system = 'C:\\PB'
sysop = "Demo Sysop"
text = 'C:\\PB\\TEXT'
users = "{os.path.join(demo, 'users.sqlite')}"
pause_factor = {pause}

[messages]
1 = 'C:\\PB\\MSG\\SYSOP'
2 = 'C:\\PB\\MSG\\USERS'

[programs]
RZ = "rz"
PKZIP = "zip"
ARJ = "arj"
7Z = "7z"
CLAMSCAN = "clamscan"
UNZIP-TO = "{adapters}/unzip-to"
ARJ-TO = "{adapters}/arj-to"
7Z-TO = "{adapters}/7z-to"
LHA-TO = "{adapters}/lha-to"
PURG_SIV = {{ command = "{purg_siv}", dos = true }}

[terminal]
charset = "utf8"
"""
    path = os.path.join(demo, "bbshost.toml")
    write(path, text)
    return path


def answer(child):
    """Plays the caller: every prompt of a local check gets its answer."""
    import pexpect

    prompts = [
        ("Press Any Key", " "),
        ("Your Choice : ", "Z"),
        ("enter the filenames ? ", "n"),
        ("Ready to start your upload now ? ", "y"),
        ("Terminate call after upload Check ? ", "n"),
        ("on an empty line", "A description typed by the demo caller\r\r"),
        ("Minimum of one line", "A description typed by the demo caller\r"),
        ("to continue", "\r"),
    ]
    patterns = [p for p, _ in prompts] + [pexpect.EOF]
    while True:
        i = child.expect(patterns, timeout=120)
        if i == len(prompts):
            return
        child.send(prompts[i][1])


def summary(demo, c, config, bbshost):
    def show(title, lines):
        print("\n== " + title)
        for line in lines or ["(none)"]:
            print("   " + line)

    new = os.path.join(c, "FILES", "NEW")
    show("MOVEDIR C:\\FILES\\NEW", sorted(f for f in os.listdir(new) if not f.startswith("FILES.")))
    show("BADDIR C:\\FILES\\BAD", sorted(os.listdir(os.path.join(c, "FILES", "BAD"))))
    for listing in ("FILES.BBS", "FILES.PVT"):
        path = os.path.join(new, listing)
        if os.path.exists(path):
            lines = open(path, encoding="cp437").read().splitlines()
            show(listing + " (new lines)", [l for l in lines if not l.startswith("ALREADY.ZIP")])
    data = open(os.path.join(c, "PB", "FILESIDX.PB"), "rb").read()
    records = [data[i:i + 15] for i in range(0, len(data) - 14, 15)]
    show("FILESIDX.PB", ["%-12s area %d" % (r[:13].split(b"\0")[0].decode(), struct.unpack("<h", r[13:])[0])
                         for r in records])
    log = os.path.join(c, "PB", "UPLOAD.LOG")
    show("UPLOAD.LOG", open(log).read().splitlines() if os.path.exists(log) else [])
    for area in ("1", "2"):
        out = subprocess.run([bbshost, "--config", config, "messages", area],
                             capture_output=True, text=True)
        show("messages in area " + area, (out.stdout + out.stderr).splitlines())
    show("where the rest is", [
        "demo BBS:       " + demo,
        "debug log:      " + os.path.join(c, "UPSIEVE", "SIV_29.LOG"),
        "host settings:  " + config,
    ])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--unattended", action="store_true",
                        default=os.environ.get("UPSIEVE_DEMO_UNATTENDED") == "1")
    parser.add_argument("--edition", choices=("en", "de"), default="en")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    bbshost = find(build, "host/terminal/bbshost")
    module = find(build, "upsieve_%s.so" % args.edition)
    demo = os.path.join(build, "demo")
    c = lay_out(demo)
    sample_uploads(c, build)
    config = settings(demo, c, build, 0 if args.unattended else 0.3)
    command = [bbshost, "--config", config, "--local", "--user", CALLER, module]
    print("demo: " + " ".join(command))
    if args.unattended:
        import pexpect

        child = pexpect.spawn(command[0], command[1:], encoding="utf-8", codec_errors="replace",
                              dimensions=(25, 80))
        child.logfile_read = open(os.path.join(demo, "screen.log"), "w")
        answer(child)
        child.close()
        status = child.exitstatus
    else:
        status = subprocess.call(command)
    if status:
        print("demo: bbshost ended with %s" % status)
    summary(demo, c, config, bbshost)
    return 0 if status == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
