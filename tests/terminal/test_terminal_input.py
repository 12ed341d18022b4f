"""Keys and lines the caller types, as the caller's terminal shows them."""
from conftest import read_to_end, row_text, screen_of


def test_typed_lines_are_echoed_and_edited(bbs):
    child = bbs.spawn(["line:10:0", "line:4:0"], ready=True)
    child.send("helo\x08p\r")
    child.expect_exact("[LINE=help]")
    child.send("abcdefg\x7f\r")
    screen = screen_of(read_to_end(child))
    assert row_text(screen, 1) == ">help[LINE=help]abc[LINE=abc][DONE]"


def test_file_name_mode_upper_cases_and_refuses(bbs):
    child = bbs.spawn(["line:12:2"], ready=True)
    child.send("a b*?/:;c.zip\r")
    screen = screen_of(read_to_end(child))
    assert row_text(screen, 1) == ">ABC.ZIP[LINE=ABC.ZIP][DONE]"


def test_keys_are_not_echoed_and_yes_no_has_its_default(bbs):
    child = bbs.spawn(["key", "yesno:1", "yesno:0", "yesno:0"], ready=True)
    child.send("q")
    child.expect_exact("[KEY=71]")
    child.send("\r")
    child.expect_exact("[YES]")
    child.send("\r")
    child.expect_exact("[NO]")
    child.send("xy")
    screen = screen_of(read_to_end(child))
    assert row_text(screen, 1) == ">[KEY=71]Yes[YES]No[NO]Yes[YES][DONE]"
