"""A bad directory on a file system of its own inside the BBS tree (a tmpfs
mounted over FILES/BAD; root only), as a sysop has it who keeps the file
areas on a disk of their own: a rename from the receive directory cannot get
there, and a rejected upload must still land in the bad directory once,
whole, and leave the node free, not stay in the receive directory to be
checked and rejected again on every call."""
import os

import pytest

from upsieve_bbs import ANSWERS, SIGNATURE, local, make_zip, mounted_tmpfs


@pytest.fixture
def bad_dir_mount(bbs):
    with mounted_tmpfs(bbs.path("FILES/BAD"), "4m", "upsieve-bad") as bad:
        yield bad


def upload(bbs, name, members=None, data=None, when=None):
    path = os.path.join(bbs.upload_dir(), name)
    if data is None:
        make_zip(path, members, when)
    else:
        with open(path, "wb") as f:
            f.write(data)
    with open(path, "rb") as f:
        return f.read()


# name, how the upload is made, what BADDIR held before, the name it is
# stored under there.
CASES = {
    "corrupt archive": dict(name="BROKEN.ZIP", data=b"PK\x03\x04 no archive at all",
                            before=[], stored="BROKEN.ZIP"),
    "too old": dict(name="OLDIE.ZIP", members=[("OLD.TXT", "long ago\n")],
                    when=(1994, 12, 31, 12, 0, 0), before=[], stored="OLDIE.ZIP"),
    "virus": dict(name="INFECTED.ZIP", members=[("PAYLOAD.COM", SIGNATURE)], before=[],
                  stored="INFECTED.ZIP"),
    "name taken there": dict(name="BROKEN.ZIP", data=b"PK\x03\x04 no archive either",
                             before=["BROKEN.ZIP"], stored="BROKEN~1.ZIP"),
}


@pytest.mark.parametrize("case", CASES.values(), ids=CASES.keys())
def test_a_rejection_reaches_a_bad_directory_on_another_file_system(bbs, bad_dir_mount, case):
    for taken in case["before"]:
        with open(os.path.join(bad_dir_mount, taken), "wb") as f:
            f.write(b"an older rejection")
    data = upload(bbs, case["name"], case.get("members"), case.get("data"), case.get("when"))
    caller = local(bbs)
    assert caller.play(ANSWERS) == 0

    assert bbs.listing("FILES/BAD") == sorted(case["before"] + [case["stored"]])
    assert bbs.read("FILES/BAD/" + case["stored"]) == data
    for taken in case["before"]:
        assert bbs.read("FILES/BAD/" + taken) == b"an older rejection"
    assert bbs.listing("UPLOAD.1") == []
    assert not os.path.exists(bbs.path("PB/SIV_BUSY.1"))
    assert "kept in" not in bbs.read("UPSIEVE/SIV_29.LOG").decode("latin-1")
