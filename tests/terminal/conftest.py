"""bbshost's own tests: a bare BBS (the directories, no sample files) whose
settings name no programs, and the host's test module."""
import pytest

from upsieve_bbs import new_bbs


@pytest.fixture
def bbs(tmp_path):
    return new_bbs(tmp_path, sample=False, charset="cp437")


@pytest.fixture
def node(tmp_path):
    """A node of a BBS laid out from the sample files, for the real module."""
    return new_bbs(tmp_path, charset="cp437")
