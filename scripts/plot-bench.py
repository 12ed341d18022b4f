#!/usr/bin/python3
"""Plots the node rows of a benchmark table (upsieve_bench --csv FILE): the
time per upload against the number of nodes checking at once.

    scripts/plot-bench.py build-bench/bench-figures.csv docs/bench-nodes.png
"""
import csv
import re
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

NODE_ROW = re.compile(r"^(\d+) nodes at once, .*: per upload$")


def node_points(path):
    points = []
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            m = NODE_ROW.match(row["figure"])
            if m:
                points.append((int(m.group(1)), float(row["measured"].split()[0])))
    return sorted(points)


def main(source, picture):
    points = node_points(source)
    if not points:
        sys.exit("%s: no node rows (run upsieve_bench with its nodes part)" % source)
    nodes, ms = zip(*points)
    fig, ax = plt.subplots(figsize=(6, 3.5), dpi=100)
    ax.plot(nodes, ms, marker="o", label="measured")
    ax.axhline(ms[0] * 1.5, color="gray", linestyle="--", label="limit: 1.5 x one node")
    ax.set_xscale("log", base=2)
    ax.set_xticks(nodes, [str(n) for n in nodes])
    ax.set_ylim(bottom=0)
    ax.set_xlabel("nodes checking at once (25 uploads each)")
    ax.set_ylabel("wall time per upload (ms)")
    ax.legend()
    fig.tight_layout()
    fig.savefig(picture)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: plot-bench.py TABLE.csv PICTURE.png")
    main(sys.argv[1], sys.argv[2])
