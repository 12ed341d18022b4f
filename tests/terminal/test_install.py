"""make install: every program, both module editions, the wrappers and the
sample files land under the prefix, and a wrapper starts the module."""
import os
import shutil
import subprocess

import pexpect
import pytest

from upsieve_bbs import BANNER, BUILD

pytestmark = pytest.mark.skipif(not os.path.isdir(BUILD), reason="no build directory")


@pytest.fixture
def prefix(tmp_path):
    root = tmp_path / "prefix"
    result = subprocess.run(["cmake", "--install", BUILD, "--prefix", str(root)],
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    return root


def test_everything_lands_in_its_place(prefix):
    for program in ("bbshost", "upsieve", "upsieve-de"):
        assert os.access(prefix / "bin" / program, os.X_OK), program
    if os.path.exists(os.path.join(BUILD, "purge", "purg_siv")):
        assert os.access(prefix / "bin" / "purg_siv", os.X_OK)
    modules = list(prefix.glob("lib*/**/upsieve/upsieve_*.so"))
    assert sorted(m.name for m in modules) == ["upsieve_de.so", "upsieve_en.so"]
    share = prefix / "share" / "upsieve"
    for name in ("UPSIEVE.CFG", "bbshost.toml", "BANNER.TXT", "clamav/UPSIEVE.NDB",
                 "screens/SIV_VIR.ASC", "screens/SIV__PA.ASC"):
        assert (share / name).is_file(), name
    for adapter in ("unzip-to", "arj-to", "7z-to", "lha-to", "rar-to", "tar-to", "tar-pack"):
        assert os.access(share / "adapters" / adapter, os.X_OK), adapter


def test_wrappers_start_their_edition(prefix, node):
    for wrapper, text in (("upsieve", BANNER[0]), ("upsieve-de", "Taste")):
        child = pexpect.spawn(str(prefix / "bin" / wrapper),
                              ["--config", node.config, "--local", "--user", "Joe Caller"],
                              dimensions=(25, 80), timeout=20)
        child.expect_exact(text)
        child.close(force=False)
        os.remove(os.path.join(node.c, "PB", "SIV_BUSY.1"))
    env = dict(os.environ, UPSIEVE_CONFIG=node.config)
    child = pexpect.spawn(str(prefix / "bin" / "upsieve"), ["--local", "--user", "Joe Caller"],
                          dimensions=(25, 80), timeout=20, env=env)
    child.expect_exact(BANNER[0])
    child.close(force=False)
    shutil.rmtree(prefix)
