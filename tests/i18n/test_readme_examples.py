"""The examples of the README's localization reference run and print what
their comments say."""

import contextlib
import io
import pathlib
import re

import pytest

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


def examples():
    text = README.read_text(encoding="utf-8")
    start = text.index("\n## Localization API\n")
    end = text.find("\n## ", start + 1)
    return re.findall(r"```python\n(.*?)```", text[start:end if end != -1 else None], re.S)


def expected_lines(code):
    """The text each print's comment promises: after `# ` on the print's own
    line or on the line below it, up to an explanation set off by three spaces."""
    lines = [line.strip() for line in code.splitlines()]
    out = []
    for i, line in enumerate(lines):
        if not line.startswith("print("):
            continue
        if "  # " in line:
            comment = line.split("  # ", 1)[1]
        elif i + 1 < len(lines) and lines[i + 1].startswith("# "):
            comment = lines[i + 1][2:]
        else:
            continue
        out.append(comment.split("   ", 1)[0])
    return out


@pytest.mark.parametrize("code", examples())
def test_example_prints_what_it_says(code):
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        exec(compile(code, str(README), "exec"), {})
    lines = printed.getvalue().splitlines()
    promised = expected_lines(code)
    assert promised, "an example without stated results"
    assert lines == promised
