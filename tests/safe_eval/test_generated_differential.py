"""A generated differential against CPython: safe_eval accepts no text that
CPython refuses (bare, or inside the documented "(\\n" ... "\\n)" wrapper),
every text it returns compiles, and its parser refuses no text that CPython
takes (the sandbox's own refusals aside). The expressions come from a seeded
generator of every Python 3.12 expression form (differential/expression_generator.py)."""

import os
import sys
import warnings

import pytest

from velto_core.safe_eval import safe_eval

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "differential"))
from compare_with_cpython import T_STRING  # noqa: E402
from expression_generator import ExpressionGenerator  # noqa: E402


def compiles(text):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            compile(text, "<expression>", "eval")
        except (SyntaxError, ValueError, MemoryError, RecursionError):
            return False
    return True


def divergences(texts):
    found = []
    accepted = 0
    for text in texts:
        if T_STRING.search(text):
            continue  # t-strings are newer than CPython 3.12; safe_eval takes them by design
        try:
            out = safe_eval(text)
        except SyntaxError as e:
            # The parser refuses no text CPython takes, bar the documented
            # depth of 1,000 levels.
            message = e.args[0]
            if message.startswith("Parse error: ") and "(more than 1000 levels)" not in message and compiles(text):
                found.append(("refused what CPython takes", text))
            continue
        except UnicodeEncodeError:
            continue  # a lone surrogate is no str that crosses into the module
        accepted += 1
        if not (compiles(text) or compiles("(\n" + text + "\n)")):
            found.append(("accepted what CPython refuses", text))
        elif not compiles(out):
            found.append(("returned text that does not compile", text))
    return found, accepted


@pytest.mark.parametrize("seed", [47, 2026])
def test_safe_eval_accepts_nothing_cpython_refuses(seed):
    texts = ExpressionGenerator(seed).texts(4000)
    found, accepted = divergences(texts)
    assert found == []
    # The corpus exercises both sides: most texts pass, many are refused.
    assert 0.25 * len(texts) < accepted < 0.95 * len(texts)
