"""Shared pytest set-up for the tamsel tests."""


def pytest_configure(config):
    config.addinivalue_line(
        "markers", "slow: a long-running test, left out of the sanitizer run (tools/sanitize)")
