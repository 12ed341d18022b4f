"""The README's node section, command by command: each command of its
install, set-up, check and start steps is run here (the prefix and the BBS
tree in temporary directories), or named with the test that runs it, so the
section and the tests cannot drift apart."""
import os
import re
import shlex
import subprocess
import zipfile

import pexpect

from upsieve_bbs import ANSWERS, BUILD, SOURCE, sample_clamdscan

PROGRAMS = ("apt-get", "cmake", "runuser", "upsieve", "bbshost")
# Run by other tests: the Release build without tests by the first-hour test
# (tests/install), the Debian package by the package test.
ELSEWHERE = {
    "cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DUPSIEVE_TESTS=OFF": "install",
    "cmake --build build": "install",
    "cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DUPSIEVE_TESTS=OFF": "install",
    "cmake --build build-deb && (cd build-deb && cpack -G DEB)": "install",
    "apt-get install ./build-deb/upsieve_2.10.0_amd64.deb": "install",
}


def node_commands():
    with open(os.path.join(SOURCE, "README.md")) as f:
        text = f.read()
    section = text.split("## Putting it on a node of a BBS\n", 1)[1].split("### Callers who", 1)[0]
    return [line.strip() for line in section.splitlines()
            if line.startswith("    ") and line.split()[0] in PROGRAMS]


def test_every_command_of_the_node_section_runs(tmp_path):
    prefix, tree = str(tmp_path / "prefix"), str(tmp_path / "srv" / "bbs")
    run = []
    for command in node_commands():
        if command in ELSEWHERE:
            assert os.path.isdir(os.path.join(SOURCE, "tests", ELSEWHERE[command])), command
            continue
        words = shlex.split(command.replace("/usr/local", prefix).replace("/srv/bbs", tree))
        if words[0] == "apt-get":
            # What the line installs is here already: make test installed it.
            for package in words[2:]:
                status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package],
                                        capture_output=True, text=True).stdout
                assert status == "install ok installed", package
        elif words[:2] == ["cmake", "--install"]:
            words[2] = BUILD
            assert subprocess.run(words, capture_output=True).returncode == 0, command
            settings = os.path.join(prefix, "etc", "upsieve", "bbshost.toml")
            with open(settings) as f:
                text = f.read().replace("/srv/bbs", tree).replace("pause_factor = 1.0",
                                                                   "pause_factor = 0")
            text = re.sub(r'(?m)^CLAMDSCAN = ".*"$', 'CLAMDSCAN = "%s"' % sample_clamdscan(), text)
            with open(settings, "w") as f:
                f.write(text)
        elif words[0] == "runuser":
            # The node's user of the README is this test's own.
            words = words[words.index("--") + 1:]
            words[0] = os.path.join(prefix, "bin", words[0])
            result = subprocess.run(words, capture_output=True, text=True, timeout=120)
            assert result.returncode == 0, command + "\n" + result.stdout + result.stderr
            assert "FAIL" not in result.stdout, result.stdout
        else:
            start_a_caller(prefix, tree, words)
        run.append(words[0])
    assert {"apt-get", "cmake", "bbshost", os.path.join(prefix, "bin", "upsieve")} <= set(
        os.path.basename(w) if w.endswith("bbshost") else w for w in run)


def start_a_caller(prefix, tree, words):
    """upsieve as the README starts it: a local check, or a door with a drop
    file; each files an upload of its own."""
    c = os.path.join(tree, "c")
    name = "LOCAL.ZIP" if "--local" in words else "DOOR.ZIP"
    with zipfile.ZipFile(os.path.join(c, "UPLOAD.1", name), "w") as z:
        z.writestr("README.TXT", "An upload of the README's %s.\n" % words[1])
    if "--dropfile" in words:
        drop = words[words.index("--dropfile") + 1]
        os.makedirs(os.path.dirname(drop), exist_ok=True)
        with open(drop, "w") as f:
            f.write("0\r\n0\r\n0\r\nMy BBS 1.0\r\n7\r\nJoe Caller\r\nJoe\r\n20\r\n60\r\n1\r\n1\r\n")
    words[0] = os.path.join(prefix, "bin", words[0])
    child = pexpect.spawn(words[0], words[1:], dimensions=(25, 80), timeout=60,
                          env=dict(os.environ, LANG="C"))
    prompts = [p for p, _ in ANSWERS] + [pexpect.EOF]
    while (i := child.expect_exact(prompts)) < len(ANSWERS):
        child.send(ANSWERS[i][1])
    child.close()
    assert child.exitstatus == 0, words
    assert os.path.exists(os.path.join(c, "FILES", "NEW", name)), words
