"""RAR archives (format 1.5 to 4.x, members stored) written for the tests:
no free program creates RAR, and the stored form is small enough to write
here. Members are (name, data), (name, target, "link") or (name, b"", "dir");
the headers say Unix, so that a link's mode counts."""
import struct
import sys
import zlib

WHEN = (2024, 5, 1, 12, 0, 0)
MODES = {"file": 0o100644, "link": 0o120777, "dir": 0o40755}


def _dos_time(when):
    year, month, day, hour, minute, second = when
    return ((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 | minute << 5
            | second // 2)


def _block(head_type, flags, body, data=b""):
    head = struct.pack("<BHH", head_type, flags, 7 + len(body)) + body
    return struct.pack("<H", zlib.crc32(head) & 0xFFFF) + head + data


def rar_bytes(members, when=WHEN):
    out = b"Rar!\x1a\x07\x00" + _block(0x73, 0, struct.pack("<HI", 0, 0))
    for member in members:
        name, data = member[0], member[1]
        kind = member[2] if len(member) > 2 else "file"
        if isinstance(data, str):
            data = data.encode()
        raw = name.replace("/", "\\").encode()  # RAR separates with a backslash
        flags = 0x8000 | (0xE0 if kind == "dir" else 0)  # long block; 0xE0 a directory
        body = struct.pack("<IIBIIBBHI", len(data), len(data), 3, zlib.crc32(data),
                           _dos_time(when), 20, 0x30, len(raw), MODES[kind]) + raw
        out += _block(0x74, flags, body, data)
    return out + _block(0x7B, 0x4000, b"")


def rar_of(path, members, when=WHEN):
    with open(path, "wb") as f:
        f.write(rar_bytes(members, when))
    return path


if __name__ == "__main__":
    # rar_archive.py ARCHIVE FILE...: stores the files under their names.
    files = []
    for name in sys.argv[2:]:
        with open(name, "rb") as f:
            files.append((name, f.read()))
    rar_of(sys.argv[1], files)
