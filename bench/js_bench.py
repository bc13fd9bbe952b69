"""Speed of the JavaScript front end: parse + scope analysis of ~1 MB.

The JavaScript text is built from the parser conformance suite's pass files
(each wrapped in a function of its own, kept only when it is valid module
code), repeated to about 1 MB. Side by side, CPython's `ast.parse` (a C
parser) reads about 1 MB of the standard library's Python source. The ratio
compares bytes per second.
"""

import ast
import os
import pathlib
import sysconfig
from timing import best_time

from velto_core import template_parser

TARGET_BYTES = 1_000_000
RUNS = 5
HERE = pathlib.Path(__file__).resolve().parent
# As for the tests: VELTO_TESTDATA, else the shared folder beside the checkout.
TESTDATA = pathlib.Path(os.environ.get("VELTO_TESTDATA", HERE.parent.parent / "shared" / "testdata"))


def javascript_corpus():
    suite = TESTDATA / "test262-parser-tests" / "pass"
    chunks = []
    for path in sorted(suite.glob("*.js")):
        if path.name.endswith(".module.js"):
            continue
        body = path.read_text(encoding="utf-8", errors="replace")
        chunk = f"function bench_{len(chunks)}() {{\n{body}\n}}\n"
        if template_parser.analyze_component_source(chunk)[0]:
            chunks.append(chunk)
    if not chunks:
        return None
    text, round_no, size = [], 0, 0
    while size < TARGET_BYTES:
        for i, chunk in enumerate(chunks):
            renamed = chunk.replace(f"function bench_{i}()", f"function bench_{round_no}_{i}()", 1)
            text.append(renamed)
            size += len(renamed.encode("utf-8"))
            if size >= TARGET_BYTES:
                break
        round_no += 1
    return "".join(text)


def python_corpus():
    files = sorted(pathlib.Path(sysconfig.get_paths()["stdlib"]).glob("*.py"), key=lambda p: p.name)
    sources, size = [], 0
    for path in files:
        src = path.read_text(encoding="utf-8", errors="replace")
        try:
            ast.parse(src)
        except SyntaxError:
            continue
        sources.append(src)
        size += len(src.encode("utf-8"))
        if size >= TARGET_BYTES:
            break
    return sources


def main():
    js = javascript_corpus()
    if js is None:
        print(f"skipped: no parser conformance suite at {TESTDATA / 'test262-parser-tests'} "
              "(set VELTO_TESTDATA to the folder that holds test262-parser-tests)")
        return
    py = python_corpus()
    js_bytes = len(js.encode("utf-8"))
    py_bytes = sum(len(s.encode("utf-8")) for s in py)
    ok = template_parser.analyze_component_source(js)[0]
    assert ok, "the benchmark text must be valid module code"
    js_time = best_time(lambda: template_parser.analyze_component_source(js), RUNS)
    py_time = best_time(lambda: [ast.parse(s) for s in py], RUNS)
    js_rate = js_bytes / js_time / 1e6
    py_rate = py_bytes / py_time / 1e6
    print(f"analyze_component_source: {js_bytes / 1e6:.2f} MB in {js_time * 1000:.1f} ms ({js_rate:.1f} MB/s)")
    print(f"ast.parse (reference):    {py_bytes / 1e6:.2f} MB in {py_time * 1000:.1f} ms ({py_rate:.1f} MB/s)")
    print(f"ratio (ours / reference, bytes per second): {js_rate / py_rate:.2f}x")


if __name__ == "__main__":
    main()
