"""make demo without a terminal (a pipe, CI): the script answers for the
caller by itself, and what was filed is shown, not "(none)"."""
import os
import subprocess

from upsieve_bbs import BUILD, SOURCE


def test_the_demo_runs_unattended_without_a_terminal():
    env = {k: v for k, v in os.environ.items() if k != "UPSIEVE_DEMO_UNATTENDED"}
    result = subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "scripts", "demo.py"),
                             "--build", BUILD], stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, timeout=240, env=env)
    assert result.returncode == 0, result.stdout + result.stderr
    out = result.stdout
    assert "demo: no terminal here, so the demo caller's answers come from the script" in out
    filed = out.split("== MOVEDIR C:\\FILES\\NEW\\\n", 1)[1].split("\n\n", 1)[0].split()
    assert filed == ["GOODZIP.ZIP", "NOTES.TXT", "SNEAKY.ZIP", "TOOLS.ZIP"]
    rejected = out.split("== BADDIR C:\\FILES\\BAD\\\n", 1)[1].split("\n\n", 1)[0].split()
    assert rejected == ["BROKEN.ZIP", "INFECTED.ZIP", "OLDIE.ZIP"]
