"""The German edition: the same run in German words, German month names in
the logs, and every screen still 79 columns wide."""
import os
import re

from upsieve_bbs import ANSWERS_DE, MONTHS_DE, local, log_stamp_pattern, make_zip, this_month

BOXES = "\u250c\u2510\u2514\u2518\u251c\u2524\u2502"


def test_german_screens_logs_and_messages(bbs):
    make_zip(os.path.join(bbs.upload_dir(), "GUTES.ZIP"), [("GUTES.TXT", "Ein gutes Archiv.\n")])
    caller = local(bbs, edition="de")
    caller.answers(ANSWERS_DE)
    assert caller.finish() == 0

    for texts in (["SIV v2.10  PROBoard Upload Checker", "Drueck ein Taste"],
                  ["Protokoll  Auswahl", "ZMODEM (LRZSZ)", " ENDE ohne Auswahl ", "Deine Wahl :"],
                  ["Um Dupe Uploads zu verhindern, hast Du die Moeglichkeit, die Filenamen,",
                   "die Du uploaden willst, vorher einzugeben.",
                   "Ebenfalls kannst Du Filebeschreibungen vor dem Upload eingeben !!"],
                  ["UP-SIEVE v2.10", "Working on:", "GUTES.ZIP"],
                  ["Keine FILE_ID.DIZ gefunden, Bitte gib eine Beschreibung ein",
                   "Falls dieses Upload nur fuer den SysOp ist, beginn Deine Beschreibung"]):
        screen = caller.screens(*texts)[-1]
        boxed = [r for r in range(1, 26) if any(ch in screen.row(r) for ch in BOXES)]
        for row in boxed:
            assert screen.width(row) == 79, "%r row %d" % (texts[0], row)
    menu = caller.screens("Protokoll  Auswahl")[-1]
    assert menu.row(7)[32] == "Z"  # the key letters stand in column 33

    month = this_month(MONTHS_DE)
    stamp = log_stamp_pattern(MONTHS_DE)
    upload_log = bbs.read("PB/UPLOAD.LOG").decode()
    assert re.fullmatch(r"%s Upload of GUTES.ZIP     by Joe Caller\r\n" % stamp, upload_log)
    assert "-%s-" % month in upload_log
    debug_log = bbs.read("UPSIEVE/SIV_29.LOG").decode().splitlines()
    assert all(re.match(stamp + " ", line) for line in debug_log)
    assert all("-%s-" % month in line for line in debug_log)
    assert bbs.read("FILES/NEW/FILES.BBS") == bbs.files_bbs_before + (
        b"GUTES.ZIP    [00] Ein getestetes Archiv\r\n +[Uploader : Joe Caller]\r\n")
    thanks = bbs.bbshost("messages", "2", "1").stdout.splitlines()
    assert thanks[4] == "Subject: Danke fuer den Upload"
    assert thanks[6:11] == ["Hallo Joe Caller, ", "",
                            "Habe Dein Upload von GUTES.ZIP gerne entgegengenommen :-))", "",
                            "vielen Dank"]
