"""Whole runs of UPSIEVE in bbshost with the real tools: a BBS laid out from
contrib/ and a caller on a pty whose screen pyte keeps."""
import pytest

from upsieve_bbs import missing_tools, new_bbs


@pytest.fixture(scope="session", autouse=True)
def tools_present():
    missing = missing_tools()
    assert not missing, "missing tools %s: run make test as root to install them" % missing


@pytest.fixture
def bbs(tmp_path):
    return new_bbs(tmp_path)
