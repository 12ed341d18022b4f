"""The real module in bbshost: a caller who hangs up in the dialogue leaves
the busy marker, as after a lost carrier; a caller who leaves the dialogue
regularly does not."""
import os

import pytest

from upsieve_bbs import BANNER, NO_NAMES, PROTOCOL, local, module, screen_of, wait_for

pytestmark = pytest.mark.skipif(not os.path.exists(module()), reason="module not built")


def start(bbs):
    caller = local(bbs)
    caller.answers([(BANNER[0], "x"), PROTOCOL])
    caller.expect(NO_NAMES[0])
    return caller


def test_hang_up_in_the_dialogue_leaves_the_busy_marker(node):
    marker = node.path("PB/SIV_BUSY.1")
    caller = start(node)
    assert os.path.exists(marker)
    caller.close()
    assert wait_for(lambda: "the caller hung up" in node.read_log())
    assert os.path.exists(marker)

    # The same caller's next run finds the upload cut off.
    caller = local(node)
    caller.expect("Your last upload is incomplete")
    caller.close()


def test_leaving_the_dialogue_removes_the_busy_marker(node):
    marker = node.path("PB/SIV_BUSY.1")
    caller = start(node)
    caller.send("n")
    caller.expect("Ready to start your upload now ?")
    caller.send("n")
    assert caller.finish() == 0
    assert "No" in "".join(screen_of(bytes(caller.terminal.raw)).display)
    assert not os.path.exists(marker)
    assert "module returned" in node.read_log()
