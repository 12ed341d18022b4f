"""Keys and lines the caller types, as the caller's terminal shows them."""
from upsieve_bbs import read_to_end, row_text, screen_of, spawn_test_module


def test_typed_lines_are_echoed_and_edited(bbs):
    child = spawn_test_module(bbs, ["line:10:0", "line:4:0"], ready=True)
    child.send("helo\x08p\r")
    child.expect_exact("[LINE=help]")
    child.send("abcdefg\x7f\r")
    screen = screen_of(read_to_end(child))
    assert row_text(screen, 1) == ">help[LINE=help]abc[LINE=abc][DONE]"


def test_file_name_mode_upper_cases_and_refuses(bbs):
    child = spawn_test_module(bbs, ["line:12:2"], ready=True)
    child.send("a b*?/:;c.zip\r")
    screen = screen_of(read_to_end(child))
    assert row_text(screen, 1) == ">ABC.ZIP[LINE=ABC.ZIP][DONE]"


def test_keys_are_not_echoed_and_yes_no_has_its_default(bbs):
    child = spawn_test_module(bbs, ["key", "yesno:1", "yesno:0", "yesno:0"], ready=True)
    child.send("q")
    child.expect_exact("[KEY=71]")
    child.send("\r")
    child.expect_exact("[YES]")
    child.send("\r")
    child.expect_exact("[NO]")
    child.send("xy")
    screen = screen_of(read_to_end(child))
    assert row_text(screen, 1) == ">[KEY=71]Yes[YES]No[NO]Yes[YES][DONE]"
