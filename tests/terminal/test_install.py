"""make install: every program, both module editions, the wrappers, the
sample files, the settings and the man pages land under the prefix, name the
places of that prefix and no other, and a wrapper starts the module."""
import gzip
import os
import re
import shutil
import subprocess
import tomllib

import pexpect
import pytest

from upsieve_bbs import BANNER, BUILD

pytestmark = pytest.mark.skipif(not os.path.isdir(BUILD), reason="no build directory")


@pytest.fixture
def prefix(tmp_path):
    root = tmp_path / "prefix"
    install(root)
    return root


def install(root):
    # Another prefix than the build was configured for (/usr/local).
    result = subprocess.run(["cmake", "--install", BUILD, "--prefix", str(root)],
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    return result.stdout


def installed_texts(root):
    """(path, text) of every installed file that is not a program of ours."""
    for path in sorted(root.rglob("*")):
        if not path.is_file() or path.suffix == ".so" or path.name in ("bbshost", "purg_siv"):
            continue
        data = path.read_bytes()
        yield path, (gzip.decompress(data) if path.suffix == ".gz" else data).decode("latin-1")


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
    assert (prefix / "etc" / "upsieve" / "bbshost.toml").is_file()
    for page in ("bbshost.1.gz", "purg_siv.1.gz"):
        assert (prefix / "share" / "man" / "man1" / page).is_file(), page


def test_installed_files_name_only_the_prefix(prefix):
    for path, text in installed_texts(prefix):
        assert "/usr/local" not in text, path
        assert not re.search(r"@[A-Z_]+@", text), path
    with open(prefix / "etc" / "upsieve" / "bbshost.toml", "rb") as f:
        programs = tomllib.load(f)["programs"]
    commands = [p["command"] if isinstance(p, dict) else p for p in programs.values()]
    ours = [c.split()[0] for c in commands if c.startswith("/")]
    assert str(prefix / "bin" / "purg_siv") in ours
    assert str(prefix / "share" / "upsieve" / "adapters" / "unzip-to") in ours
    for command in ours:
        assert command.startswith(str(prefix) + "/") and os.access(command, os.X_OK), command
    wrapper = (prefix / "bin" / "upsieve").read_text()
    assert str(prefix / "bin" / "bbshost") in wrapper
    assert str(prefix / "etc" / "upsieve" / "bbshost.toml") in wrapper


def test_a_second_install_keeps_the_sysops_settings(prefix):
    settings = prefix / "etc" / "upsieve" / "bbshost.toml"
    settings.write_text(settings.read_text().replace("Sysop Name", "My Own Sysop"))
    assert "Kept:" in install(prefix)
    assert "My Own Sysop" in settings.read_text()
    assert "Sysop Name" in (prefix / "share" / "upsieve" / "bbshost.toml").read_text()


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
