"""A caller's upload in bbshost while the file area is on a full file system
(a small tmpfs mounted over FILES/NEW; root only): the real packer finds no
room, or room for the archive and none for the list entry. Nothing is filed
half: the upload lands in the bad directory as it came, the list, the index
and UPLOAD.LOG stay as they were, the archive filed before is untouched, and
the caller and the log say why."""
import os

import pytest

from upsieve_bbs import ANSWERS, local, make_zip, mounted_tmpfs

PAGE = 4096


@pytest.fixture
def full_area(bbs):
    with mounted_tmpfs(bbs.path("FILES/NEW"), "512k", "upsieve-full") as area:
        yield area


def check(bbs, name, members):
    make_zip(os.path.join(bbs.upload_dir(), name), members)
    with open(os.path.join(bbs.upload_dir(), name), "rb") as f:
        data = f.read()
    caller = local(bbs)
    assert caller.play(ANSWERS) == 0
    return data, caller.shown()


def fill_leaving(area, pages):
    """Fills the file system to its last byte, then frees `pages` pages."""
    spare = os.path.join(area, "SPARE.DAT")
    with open(spare, "wb") as f:
        f.write(b"s" * pages * PAGE)
    with open(os.path.join(area, "FILLER.DAT"), "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"f" * PAGE)
        except OSError:
            pass
    os.remove(spare)


@pytest.mark.parametrize("pages, why", [
    (0, "repack of PLAIN.ZIP failed: exit code"),
    (1, "cannot write to C:\\FILES\\NEW\\FILES.BBS (disk full)"),
], ids=["no room for the archive", "no room for the list entry"])
def test_full_file_area_files_nothing_half(bbs, full_area, pages, why):
    with open(os.path.join(full_area, "FILES.BBS"), "wb") as f:
        f.write(bbs.files_bbs_before)
    check(bbs, "FIRST.ZIP", [("FILE_ID.DIZ", "The first upload\r\n"), ("A.TXT", "first\n")])
    first = bbs.read("FILES/NEW/FIRST.ZIP")
    # A list that ends on a page boundary: the next entry needs a new page.
    listed = bbs.read("FILES/NEW/FILES.BBS")
    listed += b"-" * (PAGE - len(listed) - 2) + b"\r\n"
    with open(os.path.join(full_area, "FILES.BBS"), "wb") as f:
        f.write(listed)
    index, log = bbs.read_index(), bbs.read("PB/UPLOAD.LOG")
    fill_leaving(full_area, pages)

    data, shown = check(bbs, "PLAIN.ZIP", [("FILE_ID.DIZ", "The second\r\n"), ("B.TXT", "b\n")])
    assert why in bbs.read("UPSIEVE/SIV_29.LOG").decode()
    if pages:
        assert "Not enough room on the disk of the BBS to file your upload now !!" in shown
    assert bbs.read("FILES/NEW/FILES.BBS") == listed
    assert bbs.read_index() == index and bbs.read("PB/UPLOAD.LOG") == log
    assert bbs.read("FILES/NEW/FIRST.ZIP") == first
    assert bbs.listing("FILES/NEW") == ["FILLER.DAT", "FIRST.ZIP"]
    assert bbs.listing("FILES/BAD") == ["PLAIN.ZIP"]
    assert bbs.read("FILES/BAD/PLAIN.ZIP") == data
    assert bbs.listing("UPLOAD.1") == []
    assert not os.path.exists(bbs.path("PB/SIV_PROG.1"))
    assert not os.path.exists(bbs.path("PB/SIV_BUSY.1"))
