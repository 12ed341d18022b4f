"""The Debian package: cpack makes it from the Release build of the programs,
apt installs it with its dependencies, every file is where Debian keeps it
(programs under /usr, the settings in /etc/upsieve as a conffile, man pages,
README.Debian), bbshost runs, and apt removes it again. It changes the
machine, so it runs only as root, one run at a time."""
import fcntl
import glob
import os
import shutil
import subprocess

import pytest

from conftest import run

pytestmark = [
    pytest.mark.skipif(os.geteuid() != 0, reason="installs a package with apt: root only"),
    pytest.mark.skipif(shutil.which("apt-get") is None, reason="no apt-get on this machine"),
]

APT = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=600"]
ENV = dict(os.environ, DEBIAN_FRONTEND="noninteractive")


def installed():
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "upsieve"],
                            capture_output=True, text=True)
    return "install ok installed" in result.stdout


@pytest.fixture
def package(release_build):
    for old in glob.glob(os.path.join(release_build, "upsieve_*.deb")):
        os.remove(old)
    run(["cpack", "-G", "DEB"], cwd=release_build)
    (deb,) = glob.glob(os.path.join(release_build, "upsieve_*.deb"))
    return deb


@pytest.fixture
def apt_install(package):
    with open("/tmp/upsieve-package-test.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if installed():
            pytest.skip("a package upsieve is installed on this machine: left alone")
        run(APT + ["install", "--no-install-recommends", package], env=ENV)
        try:
            yield
        finally:
            run(APT + ["purge", "upsieve"], env=ENV)
            assert not installed()
            assert not os.path.exists("/usr/bin/bbshost")
            assert not os.path.exists("/etc/upsieve/bbshost.toml")


def test_the_package_installs_where_debian_keeps_things(apt_install):
    for program in ("bbshost", "purg_siv", "upsieve", "upsieve-de"):
        assert os.access("/usr/bin/" + program, os.X_OK), program
    for edition in ("en", "de"):
        assert os.path.isfile("/usr/lib/upsieve/upsieve_%s.so" % edition)
    for adapter in ("unzip-to", "pkzip", "arj-to", "7z-to", "lha-to"):
        assert os.access("/usr/share/upsieve/adapters/" + adapter, os.X_OK), adapter
    for page in ("bbshost", "purg_siv"):
        assert os.path.isfile("/usr/share/man/man1/%s.1.gz" % page)
    assert os.path.isfile("/usr/share/doc/upsieve/README.Debian")

    conffiles = run(["dpkg-query", "-W", "-f=${Conffiles}", "upsieve"]).stdout
    assert "/etc/upsieve/bbshost.toml" in conffiles
    with open("/etc/upsieve/bbshost.toml") as f:
        settings = f.read()
    assert '"/usr/share/upsieve/adapters/unzip-to"' in settings
    assert '"/usr/bin/purg_siv"' in settings
    assert "/usr/local" not in settings
    with open("/usr/bin/upsieve") as f:
        assert "/usr/lib/upsieve/upsieve_en.so" in f.read()
    for unit in glob.glob("/usr/share/upsieve/systemd/*") + ["/usr/share/upsieve/bbshost.toml"]:
        with open(unit) as f:
            assert "/usr/local" not in f.read(), unit

    depends = run(["dpkg-query", "-W", "-f=${Depends}", "upsieve"]).stdout
    for tool in ("lrzsz", "unzip", "zip", "clamdscan", "clamav-daemon"):
        assert tool in depends, tool

    # bbshost runs from the package and knows its version.
    version = run(["/usr/bin/bbshost", "--version"])
    assert "2.10" in version.stdout
