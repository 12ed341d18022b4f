"""The layer check over small source trees: each fault is reported with its
file and line and fails the check; what the layers allow passes."""

import os
import subprocess
import sys

import pytest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check-layers.py")


def run_check(tmp_path, files):
    for path, lines in files.items():
        full = tmp_path / path
        full.parent.mkdir(parents=True, exist_ok=True)
        full.write_text("".join('#include "%s"\n' % include for include in lines))
    done = subprocess.run([sys.executable, SCRIPT, "--root", str(tmp_path)],
                          capture_output=True, text=True, check=False)
    return done.returncode, done.stdout.splitlines()


ALLOWED = {
    "dos/dos.h": [],
    "host/host.h": [],
    "core/leave_run.h": [],
    "core/leave_run.cc": ["core/leave_run.h", "host/host.h", "dos/dos.h"],
    "check/repack.h": [],
    "check/repack.cc": ["check/repack.h", "core/leave_run.h", "dos/dos.h"],
    "run/entry.cc": ["check/repack.h", "core/leave_run.h", "host/host.h"],
    # Tests run in the scripted host, which may use the terminal host's runner.
    "check/repack_test.cc": ["check/repack.h", "host/scripted/scenario.h"],
    "host/scripted/scenario.h": ["host/terminal/program_runner.h", "host/host.h"],
    "host/scripted/scenario.cc": ["host/scripted/scenario.h"],
    "host/terminal/program_runner.h": [],
    "host/terminal/program_runner.cc": ["host/terminal/program_runner.h", "dos/dos.h"],
    "purge/purge.cc": ["dos/dos.h"],
}


def test_the_layers_as_they_are_meant_pass(tmp_path):
    assert run_check(tmp_path, ALLOWED) == (0, [])


@pytest.mark.parametrize("path, includes, expected", [
    # A lower layer reaching up.
    ("core/status_screen.cc", ["core/leave_run.h", "check/repack.h"],
     "core/status_screen.cc:2: includes check/repack.h: check/ is a layer above core/"),
    # The interface reaching into the module.
    ("host/host.cc", ["host/host.h", "core/leave_run.h"],
     "host/host.cc:2: includes core/leave_run.h: core/ is a layer above host/"),
    # A host using the module.
    ("host/terminal/screens.cc", ["check/repack.h"],
     "host/terminal/screens.cc:1: includes check/repack.h: "
     "host/terminal/ uses only content/, dos/, host/"),
    # The shared fingerprints resting on anything but the DOS layer.
    ("content/fingerprint_file.cc", ["dos/dos.h", "host/host.h"],
     "content/fingerprint_file.cc:2: includes host/host.h: host/ is a layer above content/"),
    ("purge/drives.cc", ["dos/dos.h", "core/leave_run.h"],
     "purge/drives.cc:2: includes core/leave_run.h: purge/ uses only dos/, host/"),
    # The module's own code using the test host, a test reaching past it.
    ("run/transfer.cc", ["host/scripted/scenario.h"],
     "run/transfer.cc:1: includes host/scripted/scenario.h: "
     "the module does not use host/scripted/"),
    ("check/repack_test.cc", ["check/repack.h", "host/terminal/program_runner.h"],
     "check/repack_test.cc:2: includes host/terminal/program_runner.h: "
     "the module does not use host/terminal/ (test code)"),
    # A header only tests include is test code, and bound by the layers too.
    ("check/pipeline_fixture.h", ["run/entry.h"],
     "check/pipeline_fixture.h:1: includes run/entry.h: run/ is a layer above check/ (test code)"),
])
def test_an_include_up_a_layer_fails_with_its_file_and_line(tmp_path, path, includes, expected):
    files = dict(ALLOWED)
    files[path] = includes
    files["run/entry.h"] = []
    if path.endswith("_fixture.h"):
        files["check/pipeline_test.cc"] = [path]
    returncode, lines = run_check(tmp_path, files)
    assert returncode == 1
    assert lines == [expected]


def test_files_of_a_folder_that_include_each_other_fail(tmp_path):
    files = dict(ALLOWED)
    files.update({
        "core/debug_log.h": [],
        "core/debug_log.cc": ["core/debug_log.h", "core/file_utils.h"],
        "core/file_utils.h": [],
        "core/file_utils.cc": ["core/file_utils.h", "core/debug_log.h"],
    })
    returncode, lines = run_check(tmp_path, files)
    assert returncode == 1
    assert lines == [
        "core/debug_log.cc:2: includes core/file_utils.h: "
        "an include cycle of core/debug_log, core/file_utils",
        "core/file_utils.cc:2: includes core/debug_log.h: "
        "an include cycle of core/debug_log, core/file_utils",
    ]
