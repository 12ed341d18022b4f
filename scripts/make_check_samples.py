#!/usr/bin/python3
"""Makes the small archives that `bbshost check` unpacks with each packer of
UPSIEVE.CFG (contrib/check/CHECK.ZIP, .ARJ, .7Z, .LZH), each holding one text
file, and the two files it scans (CLEAN.TXT, and SIGNED.TXT with the texts of
both test signatures). Run again only to remake them."""

import os
import struct
import subprocess
import tempfile
import zipfile

HERE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "contrib", "check")
TEXT = b"A small file that every unpacker of UPSIEVE.CFG should take.\r\n"
WHEN = (2020, 1, 1, 12, 0, 0)


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def dos_stamp(when):
    y, mo, d, h, mi, s = when
    return ((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | (s // 2)


def lzh(path):
    """A level 0 LHA archive with one stored (-lh0-) member."""
    name = b"CHECK.TXT"
    body = (b"-lh0-" + struct.pack("<IIIBB", len(TEXT), len(TEXT), dos_stamp(WHEN), 0x20, 0) +
            bytes([len(name)]) + name + struct.pack("<H", crc16(TEXT)))
    header = bytes([len(body), sum(body) & 0xFF]) + body
    with open(path, "wb") as f:
        f.write(header + TEXT + b"\0")


def main():
    os.makedirs(HERE, exist_ok=True)
    with zipfile.ZipFile(os.path.join(HERE, "CHECK.ZIP"), "w") as z:
        z.writestr(zipfile.ZipInfo("CHECK.TXT", date_time=WHEN), TEXT)
    lzh(os.path.join(HERE, "CHECK.LZH"))
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "CHECK.TXT"), "wb") as f:
            f.write(TEXT)
        os.utime(os.path.join(work, "CHECK.TXT"), (1577880000, 1577880000))
        for name, command in (("CHECK.ARJ", ["arj", "a", "-y", "-e"]),
                              ("CHECK.7Z", ["7z", "a", "-bd", "-y"])):
            target = os.path.join(HERE, name)
            if os.path.exists(target):
                os.remove(target)
            subprocess.run(command + [target, "CHECK.TXT"], cwd=work, check=True,
                           stdout=subprocess.DEVNULL)
    with open(os.path.join(HERE, "CLEAN.TXT"), "wb") as f:
        f.write(b"A clean file: no scanner should report it.\r\n")
    with open(os.path.join(HERE, "SIGNED.TXT"), "wb") as f:
        f.write(b"UPSIEVE-TEST-SIGNATURE-7F3A9C\r\nUPSIEVE-SECOND-SIGNATURE-51D2\r\n")


if __name__ == "__main__":
    main()
