"""A parse or format of a large template that runs out of address space ends
in MemoryError: never in an abort of the process (the first use of a new
thread's thread-local storage, on the grammar's thread beside the parser's
builder or on a verification thread of the formatter, used to be one)."""

import importlib.util
import pathlib

import pytest

_spec = importlib.util.spec_from_file_location("memory_limit", pathlib.Path(__file__).parents[1] / "memory_limit.py")
memory_limit = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(memory_limit)

ROW = '<div class="row-{i}"><c-if cond="items and n > {i}"><span>{{{{ items[{i}] + n }}}}</span></c-if></div>\\n'

# About 1.6 MB to format and 5 MB to parse: well past the sizes from which
# each spreads its work over threads, and near the limits at their peaks.
CHILDREN = {
    "format": f"""
from velto_core.template_formatter import format_template
source = "".join('{ROW}'.format(i=i) for i in range(16000))
under_limit(lambda: format_template(source))
""",
    "parse": f"""
from velto_core.template_parser import parse_template
source = "".join('{ROW}'.format(i=i) for i in range(50000))
under_limit(lambda: parse_template(source))
""",
}


@memory_limit.on_linux
@memory_limit.without_sanitizer
@pytest.mark.parametrize("work", sorted(CHILDREN))
def test_large_template_under_a_memory_limit_raises_memory_error(work):
    memory_limit.assert_result_or_memory_error(memory_limit.PREAMBLE + CHILDREN[work])
