"""Hostile archives built for the tests: links out of the upload, paths that
climb out, devices and FIFOs, awkward names, many files and a bomb."""
import io
import os
import struct
import tarfile
import zipfile
import zlib

WHEN = (2024, 5, 1, 12, 0, 0)


def _info(name, mode=0o100644):
    info = zipfile.ZipInfo(name, date_time=WHEN)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3  # Unix, so that the mode below counts
    info.external_attr = mode << 16
    return info


def zip_of(path, members):
    """members: (name, data) for files, (name, target, "link") for links."""
    with zipfile.ZipFile(path, "w") as z:
        for member in members:
            if len(member) == 3:
                name, target, _ = member
                z.writestr(_info(name, 0o120777), target)
            else:
                name, data = member
                z.writestr(_info(name), data)
    return path


def tar_of(path, members, mode="w"):
    """members: (name, kind, extra): kind "file" (extra = data), "link" and
    "hard" (extra = target), "fifo", "chr" and "blk" (extra = (major, minor),
    or None for 1, 3). `mode` is tarfile's: "w", "w:gz", "w:bz2"."""
    with tarfile.open(path, mode) as t:
        for name, kind, extra in members:
            info = tarfile.TarInfo(name)
            info.mtime = 1714564800
            data = None
            if kind == "file":
                data = extra
                info.size = len(data)
            elif kind == "link":
                info.type, info.linkname = tarfile.SYMTYPE, extra
            elif kind == "hard":
                info.type, info.linkname = tarfile.LNKTYPE, extra
            elif kind == "fifo":
                info.type = tarfile.FIFOTYPE
            else:
                info.type = tarfile.CHRTYPE if kind == "chr" else tarfile.BLKTYPE
                info.devmajor, info.devminor = extra or (1, 3)
            t.addfile(info, io.BytesIO(data) if data is not None else None)
    return path


def zip_bomb(path, megabytes=2047):
    """A ZIP of one file of zeros `megabytes` MiB long in a few MiB: the
    deflate stream of one MiB of zeros, flushed whole, repeats unchanged."""
    mib = b"\0" * (1 << 20)
    first = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = first.compress(mib) + first.flush(zlib.Z_FULL_FLUSH)
    again = zlib.compressobj(9, zlib.DEFLATED, -15)
    again.compress(mib)
    again.flush(zlib.Z_FULL_FLUSH)
    repeated = again.compress(mib) + again.flush(zlib.Z_FULL_FLUSH)
    stream = block + repeated * (megabytes - 1) + again.flush()
    crc = 0
    for _ in range(megabytes):
        crc = zlib.crc32(mib, crc)
    size = megabytes << 20
    name = b"ZERO.BIN"
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x5821, crc, len(stream),
                        size, len(name), 0) + name
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0x5821, crc,
                          len(stream), size, len(name), 0, 0, 0, 0, 0, 0) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central),
                      len(local) + len(stream), 0)
    with open(path, "wb") as f:
        f.write(local + stream + central + end)
    return path
