#!/usr/bin/python3
"""Checks the include lines of the C++ sources against the layers of the house.

The module's layers, from the ground up: dos/, content/ (content
fingerprints and FILESIDX.SHA, on dos/ alone), host/ (the interface), core/,
support/, config/, filebase/, check/, run/. A file may include its own layer
and the layers below it, never one above. The hosts (host/terminal/,
host/scripted/) and PURG_SIV (purge/) stand beside the module: they use dos/,
content/ and the host interface only (the scripted host also runs programs
through the terminal host's runner). Tests may in addition use the scripted host.
Inside a folder, no two files may include each other, directly or round a
longer loop (a file and its header count as one).

Every violation is printed as FILE:LINE: what is wrong; the exit status is 1
when there is any. --summary prints the counts as well.
"""

import argparse
import os
import re
import sys

MODULE_LAYERS = ["dos", "content", "host", "core", "support", "config", "filebase", "check", "run"]
# Folders beside the module, and what each may use besides itself.
SIDE_FOLDERS = {
    "host/terminal": {"dos", "content", "host"},
    "host/scripted": {"dos", "content", "host", "host/terminal"},
    "purge": {"dos", "host"},
}
# What test code may use in addition: the scripted host the tests run in.
TEST_EXTRAS = {"host/scripted"}
# Not checked: benchmarks, fuzz targets and the Python tests reach wherever
# they measure or feed.
SOURCE_FOLDERS = MODULE_LAYERS + list(SIDE_FOLDERS)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    """The layer or side folder a repository path belongs to, or None."""
    best = None
    for folder in SOURCE_FOLDERS:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def read_includes(root):
    """{file: [(line number, included path)]} for every C++ file of the folders."""
    includes = {}
    for top in sorted(set(f.split("/")[0] for f in SOURCE_FOLDERS)):
        for dirpath, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith((".cc", ".h")):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root)
                found = []
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if match:
                            found.append((number, match.group(1)))
                includes[path] = found
    return includes


def module_code(includes):
    """The files of the shipped code: every source but the tests, and the
    headers those sources reach. What only tests reach is test code."""
    reached = set()
    todo = [f for f in includes if f.endswith(".cc") and not f.endswith("_test.cc")]
    todo = [f for f in todo if not f.startswith("host/scripted/")
            and os.path.basename(f) != "test_module.cc"]
    while todo:
        path = todo.pop()
        if path in reached:
            continue
        reached.add(path)
        todo.extend(target for _, target in includes.get(path, []) if target in includes)
    return reached


def allowed(source, target, is_test):
    """True when a file of folder `source` may include one of folder `target`."""
    if source == target:
        return True
    if is_test and target in TEST_EXTRAS:
        return True
    if source in SIDE_FOLDERS:
        return target in SIDE_FOLDERS[source]
    if target in SIDE_FOLDERS:
        return False
    return MODULE_LAYERS.index(target) <= MODULE_LAYERS.index(source)


def upward_includes(includes, code):
    """[(file, line, message, is code)] for every include that leaves the layers."""
    found = []
    for path, lines in sorted(includes.items()):
        source = folder_of(path)
        for number, target_path in lines:
            target = folder_of(target_path)
            if target is None or allowed(source, target, path not in code):
                continue
            if source in SIDE_FOLDERS:
                why = "%s/ uses only %s" % (source, ", ".join(
                    f + "/" for f in sorted(SIDE_FOLDERS[source])))
            elif target in SIDE_FOLDERS:
                why = "the module does not use %s/" % target
            else:
                why = "%s/ is a layer above %s/" % (target, source)
            found.append((path, number, "includes %s: %s" % (target_path, why),
                          path in code))
    return found


def unit_of(path):
    """A file and its header are one unit: core/leave_run.cc -> core/leave_run."""
    return os.path.splitext(path)[0]


def include_cycles(includes):
    """[(file, line, message)] for each loop of includes inside one folder."""
    edges = {}
    where = {}
    for path, lines in includes.items():
        folder = os.path.dirname(path)
        for number, target in lines:
            if target not in includes or os.path.dirname(target) != folder:
                continue
            a, b = unit_of(path), unit_of(target)
            if a == b:
                continue
            edges.setdefault(a, set()).add(b)
            where.setdefault((a, b), (path, number, target))
    # Strongly connected components (Tarjan), iterative.
    index, low, stack, on_stack, loops = {}, {}, [], set(), []
    counter = [0]
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    loops.append(sorted(component))
    found = []
    for loop in sorted(loops):
        members = set(loop)
        for a in loop:
            for b in sorted(edges.get(a, ())):
                if b in members:
                    path, number, target = where[(a, b)]
                    found.append((path, number, "includes %s: an include cycle of %s" % (
                        target, ", ".join(loop))))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."),
                        help="the source tree (default: this script's repository)")
    parser.add_argument("--summary", action="store_true", help="print the counts too")
    args = parser.parse_args()
    includes = read_includes(args.root)
    code = module_code(includes)
    upward = upward_includes(includes, code)
    cycles = include_cycles(includes)
    for path, number, message, is_code in upward:
        print("%s:%d: %s%s" % (path, number, message, "" if is_code else " (test code)"))
    for path, number, message in cycles:
        print("%s:%d: %s" % (path, number, message))
    if args.summary:
        in_code = sum(1 for *_, is_code in upward if is_code)
        print("upward includes: %d in code, %d in test code; include cycles: %d" % (
            in_code, len(upward) - in_code, len(cycles)))
    return 1 if upward or cycles else 0


if __name__ == "__main__":
    sys.exit(main())
