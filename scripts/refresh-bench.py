#!/usr/bin/python3
"""Runs the benchmark once and puts what it measured into the documents: the
table as CSV in docs/bench-figures.csv, the node rows drawn in
docs/bench-nodes.png, and the table with the machine it ran on in the
README's performance section (between its bench-table marks).

    scripts/refresh-bench.py BUILD-BENCH/bench/upsieve_bench

Exits with the benchmark's status: 1 when a limit did not hold (the
documents are written all the same, FAIL rows included)."""
import csv
import os
import platform
import re
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
CSV = os.path.join(ROOT, "docs", "bench-figures.csv")
PICTURE = os.path.join(ROOT, "docs", "bench-nodes.png")
README = os.path.join(ROOT, "README.md")
BEGIN, END = "<!-- bench-table begin -->", "<!-- bench-table end -->"


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def cpu_model():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return platform.processor() or "unknown CPU"


def memory_gib():
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemTotal:"):
                return int(line.split()[1]) / (1 << 20)
    return 0


def debian():
    try:
        with open("/etc/debian_version") as f:
            return "Debian " + f.read().strip()
    except OSError:
        return platform.platform()


def machine_line(started, load_before, load_after, seconds):
    return ("Measured by `make bench-docs` on %s UTC in %.0f minutes: `nproc` %d, %s, %.0f GiB, "
            "%s, Linux %s; load average (1 min, `/proc/loadavg`) %s before the run and %s "
            "after it." % (time.strftime("%Y-%m-%d %H:%M", time.gmtime(started)), seconds / 60,
                           os.cpu_count(), cpu_model(), memory_gib(), debian(),
                           platform.release(), load_before, load_after))


def markdown_table(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    lines = ["| figure | measured | limit | |", "| --- | --- | --- | --- |"]
    for row in rows:
        cells = [row["figure"], row["measured"], row["limit"], row["result"]]
        lines.append("| " + " | ".join(c.replace("|", "\\|") for c in cells) + " |")
    return "\n".join(lines)


def replace_block(text, block):
    pattern = re.compile(re.escape(BEGIN) + ".*?" + re.escape(END), re.S)
    if not pattern.search(text):
        sys.exit("README.md: no %s ... %s marks in the performance section" % (BEGIN, END))
    return pattern.sub(lambda _: BEGIN + "\n" + block + "\n" + END, text)


def main(bench):
    table = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(bench))),
                         "bench-figures.csv")
    started, load_before = time.time(), load()
    status = subprocess.run([bench, "--csv", table]).returncode
    seconds, load_after = time.time() - started, load()
    if not os.path.exists(table):
        sys.exit("%s wrote no table (status %d)" % (bench, status))
    shutil.copyfile(table, CSV)
    import importlib
    plot = importlib.import_module("plot-bench")
    plot.main(CSV, PICTURE)
    with open(README) as f:
        text = f.read()
    block = machine_line(started, load_before, load_after, seconds) + "\n\n" + markdown_table(CSV)
    with open(README, "w") as f:
        f.write(replace_block(text, block))
    print("wrote %s, %s and the README's table" % (CSV, PICTURE))
    return status


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: refresh-bench.py UPSIEVE_BENCH")
    sys.exit(main(sys.argv[1]))
