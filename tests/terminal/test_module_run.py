"""The real module in bbshost: a caller who hangs up in the dialogue leaves
the busy marker, as after a lost carrier; a caller who leaves the dialogue
regularly does not."""
import os
import shutil

import pexpect
import pytest

from conftest import BBSHOST, read_to_end, screen_of, wait_for

MODULE = os.environ.get("UPSIEVE_MODULE_EN", "")
CONTRIB = os.path.join(os.path.dirname(__file__), "..", "..", "contrib")

pytestmark = pytest.mark.skipif(not os.path.exists(MODULE), reason="module not built")


@pytest.fixture
def node(bbs):
    for d in ("UPTEST.1", "FILES/NEW", "FILES/BAD"):
        os.makedirs(os.path.join(bbs.c, d), exist_ok=True)
    for name in ("UPSIEVE.CFG", "BANNER.TXT"):
        shutil.copy(os.path.join(CONTRIB, name), os.path.join(bbs.c, "UPSIEVE", name))
    open(os.path.join(bbs.c, "PB", "FILESIDX.PB"), "wb").close()
    return bbs


def start(bbs):
    child = pexpect.spawn(BBSHOST, ["--config", bbs.settings(), "--local", "--user", "Joe Caller",
                                    MODULE], dimensions=(25, 80), timeout=20)
    child.expect_exact("Press Any Key")
    child.send("x")
    child.expect_exact("Your Choice")
    child.send("Z")
    child.expect_exact("enter the filenames ?")
    return child


def test_hang_up_in_the_dialogue_leaves_the_busy_marker(node):
    marker = os.path.join(node.c, "PB", "SIV_BUSY.1")
    child = start(node)
    assert os.path.exists(marker)
    child.close(force=False)
    assert wait_for(lambda: "the caller hung up" in node.read_log())
    assert os.path.exists(marker)

    # The same caller's next run finds the upload cut off.
    child = pexpect.spawn(BBSHOST, ["--config", node.settings(), "--local", "--user",
                                    "Joe Caller", MODULE], dimensions=(25, 80), timeout=20)
    child.expect_exact("Your last upload is incomplete")
    child.close(force=False)


def test_leaving_the_dialogue_removes_the_busy_marker(node):
    marker = os.path.join(node.c, "PB", "SIV_BUSY.1")
    child = start(node)
    child.send("n")
    child.expect_exact("Ready to start your upload now ?")
    child.send("n")
    data = read_to_end(child)
    assert child.exitstatus == 0
    assert "No" in "".join(screen_of(data).display)
    assert not os.path.exists(marker)
    assert "module returned" in node.read_log()
