"""The Release build of the programs alone that the install tests take: made
once, under a lock, by the first test that needs it."""
import fcntl
import os
import subprocess

import pytest

import upsieve_bbs

RELEASE_BUILD = os.environ.get("UPSIEVE_RELEASE_BUILD",
                               os.path.join(upsieve_bbs.BUILD, "release-programs"))
JOBS = os.environ.get("UPSIEVE_RELEASE_JOBS", "4")


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    assert result.returncode == 0, "%s\n%s%s" % (" ".join(command), result.stdout, result.stderr)
    return result


@pytest.fixture(scope="session")
def release_build():
    """The build directory of a Release build with -DUPSIEVE_TESTS=OFF."""
    os.makedirs(RELEASE_BUILD, exist_ok=True)
    with open(os.path.join(RELEASE_BUILD, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        configure = ["cmake", "-S", upsieve_bbs.SOURCE, "-B", RELEASE_BUILD, "-G", "Ninja",
                     "-DCMAKE_BUILD_TYPE=Release", "-DUPSIEVE_TESTS=OFF"]
        if os.environ.get("UPSIEVE_CXX"):
            configure.append("-DCMAKE_CXX_COMPILER=" + os.environ["UPSIEVE_CXX"])
        run(configure)
        run(["cmake", "--build", RELEASE_BUILD, "-j", JOBS])
    # Neither the tests nor GoogleTest are part of it.
    assert not os.path.exists(os.path.join(RELEASE_BUILD, "CTestTestfile.cmake"))
    with open(os.path.join(RELEASE_BUILD, "CMakeCache.txt")) as f:
        assert "GTest_DIR" not in f.read()
    return RELEASE_BUILD
