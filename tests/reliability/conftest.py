"""Reliability tests: nodes run as separate bbshost processes with local
callers, the real module, archivers and scanner."""
import os

import pytest

from upsieve_bbs import BBSHOST, module, new_bbs

HERE = os.path.dirname(os.path.abspath(__file__))


def pytest_collection_modifyitems(config, items):
    if os.path.exists(BBSHOST) and os.path.exists(module()):
        return
    skip = pytest.mark.skip(reason="bbshost or the module not built")
    for item in items:
        if str(item.fspath).startswith(HERE):
            item.add_marker(skip)


@pytest.fixture
def bbs(tmp_path):
    return new_bbs(tmp_path, sysop="Test Sysop", charset="cp437")
