"""The README's formatting section shows what format_template gives: a
list whose loop has no empty branch is kept as written, and the same list
with one is laid out."""

import pathlib
import re

from velto_core.template_formatter import format_template

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


def section_blocks():
    text = README.read_text(encoding="utf-8")
    start = text.index("\n### Formatting templates\n")
    end = text.index("\n#", start + 1)
    return re.findall(r"```html\n(.*?)```", text[start:end], re.S)


def test_the_formatting_section_shows_what_the_formatter_gives():
    kept, written, laid_out = section_blocks()
    assert format_template(kept) == kept
    assert format_template(written) == laid_out
    assert format_template(laid_out) == laid_out
