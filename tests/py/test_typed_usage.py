"""The typed usage file that make test checks with mypy --strict also runs."""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import typed_usage  # noqa: E402


def test_typed_usage_runs():
    assert typed_usage.parse_and_compile()[:3] == ["a", "my-card", "title"]
    assert typed_usage.formatting() == "velto.format.syntax at 8"
    localized = typed_usage.localization()
    assert localized[:5] == ["Orders", "app/en.ftl", "title", "rtl", "he"]
    assert localized[-2:] == ["I18N_FORMAT_PROFILE_UNKNOWN", 'unknown currency format profile "none"']
