"""What the caller's terminal shows, read off a real terminal emulator."""
import re

from upsieve_bbs import hexed, read_to_end, row_text, screen_of, spawn_test_module


def test_attributes_become_colours(bbs):
    actions = ["color:07", hexed("a"), "color:1F", hexed("b"), "color:4E", hexed("c"),
               "color:03", hexed("d"), "color:61", hexed("e")]
    screen = screen_of(read_to_end(spawn_test_module(bbs, actions)))
    cells = screen.buffer[0]
    expected = [("a", "white", "black", False), ("b", "white", "blue", True),
                ("c", "brown", "red", True), ("d", "cyan", "black", False),
                ("e", "blue", "brown", False)]
    for x, (ch, fg, bg, bold) in enumerate(expected):
        assert (cells[x].data, cells[x].fg, cells[x].bg, cells[x].bold) == (ch, fg, bg, bold)


def test_goto_lands_on_the_cell_and_clear_clears(bbs):
    actions = [hexed("old text"), "goto:10,5", hexed("X"), "goto:1,25", hexed("Z")]
    screen = screen_of(read_to_end(spawn_test_module(bbs, actions)))
    assert screen.buffer[4][9].data == "X"
    assert screen.buffer[24][0].data == "Z"
    assert row_text(screen, 1) == "old text"

    actions = [hexed("old text\nmore"), hexed(b"\x0cY")]
    screen = screen_of(read_to_end(spawn_test_module(bbs, actions)))
    assert row_text(screen, 1).startswith("Y")
    assert "old" not in "".join(row_text(screen, r) for r in range(1, 26))


def test_colours_one_to_seven_follow_the_settings(bbs):
    colors = "colors = [0x1F, 0x02, 0x03, 0x04, 0x05, 0x06, 0x4E]"
    settings = bbs.write_settings(colors=colors)
    actions = [hexed(b"\x01a\x02b\x07c"), "textcolor:3", hexed("d")]
    screen = screen_of(read_to_end(spawn_test_module(bbs, actions, settings=settings)))
    cells = screen.buffer[0]
    assert (cells[0].data, cells[0].fg, cells[0].bg, cells[0].bold) == ("a", "white", "blue", True)
    assert (cells[1].data, cells[1].fg, cells[1].bg) == ("b", "green", "black")
    assert (cells[2].data, cells[2].fg, cells[2].bg, cells[2].bold) == ("c", "brown", "red", True)
    assert (cells[3].data, cells[3].fg) == ("d", "cyan")


def test_box_characters_arrive_in_both_charsets(bbs):
    box = bytes([0xDA, 0xC4, 0xBF, 0x0A, 0xB3, 0x20, 0xB3, 0x0A, 0xC3, 0xC4, 0xB4, 0x0A,
                 0xC0, 0xC4, 0xD9, 0xFE])
    for charset, utf8 in (("cp437", False), ("utf8", True)):
        settings = bbs.write_settings(charset=charset)
        data = read_to_end(spawn_test_module(bbs, [hexed(box)], settings=settings))
        if utf8:
            assert "┌─┐".encode() in data
        else:
            assert bytes([0xDA, 0xC4, 0xBF]) in data
        screen = screen_of(data, utf8=utf8)
        assert [row_text(screen, r) for r in range(1, 5)] == ["┌─┐", "│ │", "├─┤", "└─┘■[DONE]"]


def test_no_escape_for_an_unchanged_colour(bbs):
    actions = ["color:1F", hexed("A"), "color:1F", hexed("B"), "textcolor:7", "color:1F",
               hexed("C"), "color:02", hexed("D")]
    data = read_to_end(spawn_test_module(bbs, actions))
    shown = data[data.index(b"\x1b[0;1;37;44m"):data.index(b"[DONE]")]
    assert shown == b"\x1b[0;1;37;44mABC\x1b[0;32;40mD"
    assert len(re.findall(rb"\x1b\[[0-9;]*m", data)) == 2


def test_host_screens_ans_asc_or_nothing(bbs):
    with open(f"{bbs.c}/PB/TEXT/SIV_VIR.ANS", "wb") as f:
        f.write(b"\x1b[1;31mVIRUS\x1b[0m\r\n\x1aSAUCE00")
    with open(f"{bbs.c}/PB/TEXT/SIV__PA.ASC", "wb") as f:
        f.write(b"\x01REPACK\r\n")
    actions = ["screen:SIV_VIR", "screen:SIV__PA", "screen:NOSUCH", "screen:..\\..\\X", hexed("end")]
    screen = screen_of(read_to_end(spawn_test_module(bbs, actions)))
    assert row_text(screen, 1) == "VIRUS"
    assert screen.buffer[0][0].fg == "red" and screen.buffer[0][0].bold
    assert row_text(screen, 2) == "REPACK"
    assert screen.buffer[1][0].fg == "brown"  # colour 1 of the default colours
    assert row_text(screen, 3).startswith("end")
