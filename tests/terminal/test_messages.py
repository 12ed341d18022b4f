"""Messages the module posts land in the area's JAM base, and read back by
our own reader and by a JAM news server."""
import os

import pytest

from upsieve_bbs import read_to_end, spawn_test_module
from nntp_reader import JAMNNTPD, jam_news_server


def post(bbs, *messages):
    child = spawn_test_module(bbs, [f"message:{area}:{to}:{subject}:{body}"
                       for area, to, subject, body in messages])
    data = read_to_end(child)
    assert child.exitstatus == 0 and b"[DONE]" in data


def test_posted_messages_read_back_by_our_reader(bbs):
    post(bbs, (1, "Joe Caller", "Upload accepted", "TEST.ZIP is online"),
         (1, "Sysop Name", "New upload", "Joe sent TEST.ZIP"))
    files = {name.upper() for name in os.listdir(f"{bbs.c}/PB/MSG")}
    assert {"SYSOP.JHR", "SYSOP.JDT", "SYSOP.JDX"} <= files
    listing = bbs.bbshost("messages", "1")
    assert listing.returncode == 0, listing.stderr
    lines = listing.stdout.splitlines()
    assert "Sysop Name" in lines[0] and "Joe Caller" in lines[0] and "Upload accepted" in lines[0]
    assert "New upload" in lines[1]
    assert lines[-1] == "2 message(s) in area 1"
    one = bbs.bbshost("messages", "1", "2").stdout.splitlines()
    assert one[0] == "Message 2 (private)"
    assert one[2:5] == ["From:    Sysop Name", "To:      Sysop Name", "Subject: New upload"]
    assert one[6:] == ["Joe sent TEST.ZIP", "second line"]


def test_message_to_an_area_without_a_base_is_logged(bbs):
    post(bbs, (7, "Joe Caller", "Nowhere", "lost"))
    assert "no message base for area 7" in bbs.read_log()
    assert bbs.bbshost("messages", "7").returncode != 0


@pytest.mark.skipif(not os.access(JAMNNTPD, os.X_OK), reason="jamnntpd is not installed")
def test_posted_messages_read_by_jamnntpd(bbs, tmp_path):
    messages = [(1, f"Caller {i}", f"Upload {i}", f"Body of message {i}") for i in range(1, 7)]
    post(bbs, *messages)
    with jam_news_server(tmp_path, f"$SYSOP A 2:1/1 {bbs.c}/PB/MSG/SYSOP\n") as nntp:
        assert nntp.line().startswith("200")
        group = nntp.command("GROUP SYSOP").split()
        assert group[0] == "211"
        # Its amd64 build counts 16 bytes per index record: it sees the first
        # half of the base.
        count = int(group[1])
        assert count in (3, 6)
        seen = set()
        for article in range(1, count + 1):
            assert nntp.command(f"ARTICLE {article}").startswith("220")
            lines = nntp.block()
            split = lines.index("")
            headers = dict(h.split(": ", 1) for h in lines[:split] if ": " in h)
            number = int(headers["Subject"].split()[-1])
            seen.add(number)
            assert headers["X-JAM-From"] == "Sysop Name"
            assert headers["X-JAM-To"] == f"Caller {number}"
            assert lines[split + 1:] == [f"Body of message {number}", "second line"]
        assert len(seen) == count
        nntp.command("QUIT")
