"""The Python tests' shared ground. The test BBS, its caller and their
answers live in tests/upsieve_bbs.py (pytest.ini puts tests/ on the path);
each folder's conftest.py gives its tests the BBS they need."""
import upsieve_bbs


def pytest_report_header(config):
    return "bbshost and the module from %s" % upsieve_bbs.BUILD
