"""Files the sender names as it likes: shell metacharacters, spaces, leading
dashes, over-long and non-8.3 names. Each is seen under an 8.3 name, checked
and filed once, and no name runs a command."""
import glob
import os
import re

from upsieve_bbs import make_zip, run_node

# Each name, when a shell saw it, would make a file named PWNED... somewhere.
HOSTILE = [
    "a;touch PWNED1;.zip",
    "$(touch PWNED2).zip",
    "`touch PWNED3`.zip",
    "`id`.zip",
    "$(id).zip",
    "x|touch PWNED4.zip",
    "x&&touch PWNED5.zip",
    "x>PWNED6.zip",
    "<PWNED7.zip",
    "with some spaces.zip",
    " leading blank.zip",
    "-rf.zip",
    "--help.zip",
    "-d .zip",
    "'quoted'.zip",
    '"dq".zip',
    "back\\slash.zip",
    "star*.zip",
    "what?.zip",
    "x" * 200 + ".zip",
    "long name number one.zip",
    "long name number two.zip",
    "long name number three.zip",
    "archive.version.2.zip",
    "MiXeD.Zip",
    "mixed.zip",
    "\u00e4\u00f6\u00fc-umlaut.zip",
    # Filed unchecked: moved, not repacked, out of the receive directory.
    "plain text one.txt",
    "plain text two.txt",
    "plain text three.txt",
    "newline\nname.zip",
]

VALID_83 = re.compile(r"^[A-Z0-9!#$%&'()@^_`{}~\-]{1,8}(\.[A-Z0-9!#$%&'()@^_`{}~\-]{1,3})?$")


def description(k):
    return "Hostile name number %02d" % k


def test_hostile_received_names_are_checked_under_83_names(bbs, tmp_path):
    up = bbs.upload_dir(1)
    for k, name in enumerate(HOSTILE):
        if name.endswith(".txt"):
            with open(os.path.join(up, name), "w") as f:
                f.write("text upload %d\n" % k)
            continue
        make_zip(os.path.join(up, name), [("FILE_ID.DIZ", description(k) + "\r\n"),
                                          ("README.TXT", "upload %d\n" % k)])
    make_zip(os.path.join(up, ".hidden.zip"), [("README.TXT", "hidden\n")])
    cwd = os.getcwd()
    os.chdir(tmp_path)
    try:
        status, screen = run_node(bbs, 1, "Eve Sender")
    finally:
        os.chdir(cwd)
    assert status == 0

    # No command ran: no PWNED file anywhere the programs could have been.
    made = {"PWNED%d" % n for n in range(1, 6)} | {"PWNED6.zip"}
    # Recursive only below this test's own places: a walk over /tmp would
    # move the atimes of other tests' canaries.
    found = glob.glob(os.path.join("/tmp", "PWNED*")) + glob.glob(os.path.expanduser("~/PWNED*"))
    assert found == []
    for place in (bbs.root, str(tmp_path), cwd):
        found = glob.glob(os.path.join(place, "**", "PWNED*"), recursive=True)
        assert [f for f in found if os.path.basename(f) in made] == [], place
    assert set(bbs.programs_run()) <= bbs.configured_programs()

    # Every upload checked and filed once, under a valid 8.3 name; a dot
    # file is hidden and left alone where it is.
    assert os.listdir(up) == [".hidden.zip"]
    assert bbs.listing("FILES/BAD") == []
    filed = bbs.listing("FILES/NEW")
    assert len(filed) == len(HOSTILE)
    for name in filed:
        assert VALID_83.match(name), name
    index = [n for n, a in bbs.read_index() if a == 1]
    assert sorted(set(index) - {"ALREADY.ZIP", "DUPE.ZIP", "ZZTOP.ZIP"}) == filed
    files_bbs = bbs.read("FILES/NEW/FILES.BBS").decode("cp437")
    for k, name in enumerate(HOSTILE):
        if not name.endswith(".txt"):
            assert files_bbs.count(description(k)) == 1, (name, files_bbs)
    texts = sorted(open(os.path.join(bbs.path("FILES/NEW"), n)).read()
                   for n in os.listdir(bbs.path("FILES/NEW")) if n.upper().endswith(".TXT"))
    assert texts == sorted("text upload %d\n" % k for k, n in enumerate(HOSTILE)
                           if n.endswith(".txt"))
