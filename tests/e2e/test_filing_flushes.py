"""A caller's upload in bbshost under strace: what the filing made is flushed
to the disk before the received copy is deleted, the banner set on the packed
archive before it takes its filed name, and the receive directory
after that delete before the filing record goes, so that a power loss (on a
file system that keeps no order of its writes) cannot lose the upload; a
rejected upload's entry in the bad directory is flushed after its move.

The flushes that keep no order among themselves run together, each on a
thread of its own: at the repack the packed archive's data, the record with
its "packed" mark and the host directory (the next run drops all of them
until the archive has its name); after the description the list, the index's
directory and UPLOAD.LOG (the next run looks for each of those marks and
writes only the missing ones). A call is taken as done where it returns,
which for a thread's call may be a later line of the trace."""
import os
import re
import shutil
import subprocess

import pexpect
import pytest

from upsieve_bbs import ANSWERS, ANY_KEY, BBSHOST, CALLER, make_zip, module

CALLS = "fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat,close,fcntl"
# "1234 fsync(5</path/FILE>" or "1234 unlinkat(5</path/DIR>, "NAME", 0": the
# call as it begins, with the paths strace gives to descriptors (-y).
CALL = re.compile(r'^(\d+)\s+(\w+)\((.*)')
# "1234 <... fsync resumed>) = 0": the return of a call that another
# thread's calls interrupted in the trace.
RESUMED = re.compile(r'^(\d+)\s+<\.\.\. (\w+) resumed>')


@pytest.fixture(scope="module")
def strace():
    if shutil.which("strace") is None:
        pytest.skip("strace is not installed")
    probe = subprocess.run(["strace", "-f", "-o", "/dev/null", "true"], capture_output=True,
                           text=True)
    if probe.returncode != 0:
        pytest.skip("ptrace refused: " + probe.stderr.strip())
    return "strace"


def traced_check(bbs, tmp_path, answers):
    """One local check in bbshost under strace; its calls, in order, as
    (name, text of the arguments) with descriptors shown as their paths."""
    trace = str(tmp_path / "calls.trace")
    child = pexpect.spawn("strace", [
        "-f", "-y", "-qq", "-s", "256", "-e", "trace=" + CALLS, "-o", trace, BBSHOST,
        "--config", bbs.config, "--local", "--user", CALLER, module("en", bbs.build)
    ], dimensions=(25, 80), timeout=120)
    patterns = [p for p, _ in answers] + [pexpect.EOF]
    while True:
        i = child.expect_exact(patterns)
        if i == len(answers):
            break
        child.send(answers[i][1])
    child.close()
    assert child.exitstatus == 0
    calls = []
    with open(trace) as f:
        for line in f:
            m = CALL.match(line)
            if m:
                calls.append((m.group(2), m.group(3), m.group(1)))
                continue
            m = RESUMED.match(line)
            if m:
                calls.append(("<resumed>", m.group(2), m.group(1)))
    return calls


def returned(calls, i):
    """Where call `i` returned: its own line, or the line that resumes it."""
    name, text, pid = calls[i]
    if not text.rstrip().endswith("<unfinished ...>"):
        return i
    for j in range(i + 1, len(calls)):
        if calls[j] == ("<resumed>", name, pid):
            return j
    raise AssertionError("call %d never returned" % i)


def first(calls, name, *texts, after=-1):
    """The index of the first call `name` after `after` whose arguments hold
    every one of `texts`; fails when there is none."""
    for i in range(after + 1, len(calls)):
        if calls[i][0] == name and all(t in calls[i][1] for t in texts):
            return i
    raise AssertionError("no %s of %s after call %d in\n%s" % (
        name, texts, after, shown(calls)))


def shown(calls):
    return "\n".join("%s %s(%s" % (pid, name, text) for name, text, pid in calls)


def flush_of(calls, path, after=-1):
    """The first flush (fsync, or fdatasync for a file's data) of the file or
    directory `path` after `after`."""
    for i in flushes_of(calls, path):
        if i > after:
            return i
    raise AssertionError("no flush of %s after call %d in\n%s" % (
        path, after, shown(calls)))


def flushed(calls, path, after=-1):
    """Where the first flush of `path` after `after` returned."""
    return returned(calls, flush_of(calls, path, after))


def flushes_of(calls, path):
    """Every flush of the file or directory `path`, as indexes of `calls`."""
    return [i for i, (name, text, _) in enumerate(calls)
            if name in ("fsync", "fdatasync") and re.match(r"\d+<%s>" % re.escape(path), text)]


def record_on_disk_before(calls, host_dir, moment):
    """The node's filing record, written through SIV_PRO$.1 and renamed to
    SIV_PROG.1, has its data and its rename flushed before call `moment`."""
    renamed = first(calls, "renameat", '"SIV_PRO$.1"', '"SIV_PROG.1"')
    assert renamed < moment
    record = host_dir + "/SIV_PROG.1"
    assert any(renamed < i and returned(calls, i) < moment for i in flushes_of(calls, record)) \
        or flushed(calls, host_dir + "/SIV_PRO$.1") < renamed
    assert flushed(calls, host_dir, after=renamed) < moment


def test_filed_upload_is_on_the_disk_before_its_received_copy_goes(bbs, tmp_path, strace):
    make_zip(os.path.join(bbs.upload_dir(), "PLAIN.ZIP"),
             [("FILE_ID.DIZ", "A plain upload\r\n"), ("A.TXT", "plain\n")])
    calls = traced_check(bbs, tmp_path, ANSWERS)
    assert bbs.listing("UPLOAD.1") == []
    area = os.path.realpath(bbs.path("FILES/NEW"))
    received_dir = os.path.realpath(bbs.upload_dir())
    host_dir = os.path.realpath(bbs.path("PB"))

    delete = first(calls, "unlinkat", "<%s>" % received_dir, '"PLAIN.ZIP"')
    # The packed archive's data before it takes its name, the name after.
    named = first(calls, "renameat2", '<%s>, "PLAIN.ZIP"' % area)
    packed = os.path.join(*re.match(r'\d+<([^>]+)>, "([^"]+)"', calls[named][1]).groups())
    assert flushed(calls, packed) < named
    assert flushed(calls, area, after=named) < delete
    # The record, first written before the repack, reached the disk with
    # the "packed" mark, before the archive took its name.
    record_on_disk_before(calls, host_dir, named)
    # The banner rewrote the archive in the pack directory (zip renames its
    # new copy over it) before those data were flushed; the filed archive is
    # never rewritten in place.
    banner = max(i for i, (name, text, _) in enumerate(calls[:named])
                 if name.startswith("rename") and '"%s")' % packed in text)
    assert banner < flush_of(calls, packed)
    assert [i for i, (name, text, _) in enumerate(calls)
            if name.startswith("rename") and "PLAIN.ZIP" in text] == [named]
    comment = subprocess.run(["unzip", "-z", os.path.join(area, "PLAIN.ZIP")],
                             capture_output=True, text=True).stdout
    assert "Checked and repacked by UPSIEVE" in comment
    # The record with the description and the sizes of the list and the log
    # is on the disk before any of the list's, the index's or the log's
    # flushes begins: behind those sizes the next run looks for the entry
    # and the line. Those flushes keep no order among themselves, as the
    # next run finds each mark that the disk holds and writes the others.
    described = max(flushes_of(calls, host_dir + "/SIV_PROG.1"))
    list_flush = flush_of(calls, area + "/FILES.BBS")
    indexed = first(calls, "renameat", '"IDX_1.$$$"', '"FILESIDX.PB"')
    index_flush = flush_of(calls, host_dir, after=indexed)
    log_flush = flush_of(calls, host_dir + "/UPLOAD.LOG")
    assert returned(calls, described) < min(list_flush, index_flush, log_flush)
    # Each of them returned before the received copy goes.
    assert max(returned(calls, i) for i in (list_flush, index_flush, log_flush)) < delete
    # The list's lock is not held over its flush: the descriptor that wrote
    # the entry under the lock is closed before the flush begins.
    assert first(calls, "close", "<%s/FILES.BBS>" % area, after=described) < list_flush
    # The index's copy, made while the pack program ran, is flushed once and
    # before the index lock is taken: the lock is held for the rename alone.
    # The host directory is flushed after the lock is released, so that no
    # other node waits for it.
    copy_flushes = flushes_of(calls, host_dir + "/IDX_1.$$$")
    locked = first(calls, "fcntl", "<%s/FILESIDX.LCK>" % host_dir, "F_OFD_SETLK")
    assert len(copy_flushes) == 1 and returned(calls, copy_flushes[0]) < locked < indexed
    released = first(calls, "close", "<%s/FILESIDX.LCK>" % host_dir, after=indexed)
    assert released < index_flush
    # The count is kept by the host under the filing's key: no write of the
    # record follows it (the count comes between the index and the log).
    assert described < indexed
    # The delete on the disk before the record goes.
    record_gone = first(calls, "unlinkat", "<%s>" % host_dir, '"SIV_PROG.1"', after=delete)
    assert flushed(calls, received_dir, after=delete) < record_gone
    # The count's commit does not wait for the disk under the user base's
    # write lock; its log is flushed after it, before the record goes.
    count_flush = flush_of(calls, os.path.realpath(bbs.users) + "-wal", after=indexed)
    assert returned(calls, count_flush) < record_gone


def test_rejected_upload_is_on_the_disk_in_the_bad_directory(bbs, tmp_path, strace):
    with open(os.path.join(bbs.upload_dir(), "BROKEN.ZIP"), "wb") as f:
        f.write(b"PK\x03\x04 this is no archive at all")
    calls = traced_check(bbs, tmp_path, ANSWERS + [ANY_KEY])
    assert bbs.listing("FILES/BAD") == ["BROKEN.ZIP"]
    bad = os.path.realpath(bbs.path("FILES/BAD"))
    moved = first(calls, "renameat2", '<%s>, "BROKEN.ZIP"' % bad)
    flushed(calls, bad, after=moved)


def test_unchecked_upload_is_on_the_disk_before_it_is_listed(bbs, tmp_path, strace):
    with open(os.path.join(bbs.upload_dir(), "NOTES.TXT"), "w") as f:
        f.write("plain text, filed unchecked\r\n")
    calls = traced_check(bbs, tmp_path, ANSWERS)
    assert bbs.listing("UPLOAD.1") == []
    area = os.path.realpath(bbs.path("FILES/NEW"))
    # The received file itself is renamed into the area: its data, which the
    # transfer never flushed, and its new entry before the list names it.
    moved = first(calls, "renameat2", '<%s>, "NOTES.TXT"' % os.path.realpath(bbs.upload_dir()),
                  '<%s>, "NOTES.TXT"' % area)
    listed = flush_of(calls, area + "/FILES.BBS")
    assert flushed(calls, area + "/NOTES.TXT") < listed
    assert flushed(calls, area, after=moved) < listed
    # The record is on the disk before the file takes its filed name.
    record_on_disk_before(calls, os.path.realpath(bbs.path("PB")), moved)
