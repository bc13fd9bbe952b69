"""format_template on a ~1 MB realistic template, already formatted and
freshly mangled (white space between tags collapsed, so pages become long
lines), and pages written on one line (4 KB, 16 KB, 200 KB and the full
size), in MB/s; beside it `ruff format` on a Python file of the same size
as a reference for a native formatter (test-only, pinned in
requirements-dev.txt; skipped when it is not installed). Also the refusal
rate over the safety corpus and random mutations of it.

Run: python bench/format_template_bench.py [--size BYTES] [--runs N]
"""
import argparse
import importlib.util
import os
import pathlib
import random
import re
import shutil
import subprocess
import sys
import sysconfig
import time

sys.path.insert(0, os.path.dirname(__file__))
from timing import best_time  # noqa: E402

from velto_core.template_formatter import TemplateFormatError, format_template  # noqa: E402
from velto_core.template_parser import parse_template  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
_spec = importlib.util.spec_from_file_location("template_corpus", ROOT / "tests/template_formatter/template_corpus.py")
template_corpus = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(template_corpus)


def mangle(text):
    """Indentation dropped, runs of blanks collapsed, and each start tag
    written out on one line (its attributes were one per line)."""
    text = re.sub(r"\n[ \t]+", "\n", text)
    text = re.sub(r"(?<=\S)[ \t]{2,}", " ", text)
    return re.sub(r"\n(?=[a-z:@#-]+=|/?>)", " ", text)


def python_file(size):
    """Standard-library modules, one after another, up to `size` bytes."""
    root = pathlib.Path(sysconfig.get_paths()["stdlib"])
    parts, total = [], 0
    for path in sorted(root.glob("*.py")):
        text = path.read_text(encoding="utf-8", errors="replace")
        try:
            compile(text, str(path), "exec")
        except SyntaxError:
            continue
        parts.append(text)
        total += len(text.encode())
        if total >= size:
            break
    return "\n".join(parts)


def ruff_seconds(source, runs):
    ruff = shutil.which("ruff") or str(pathlib.Path(sys.executable).with_name("ruff"))
    if not os.path.exists(ruff):
        return None
    data = source.encode()

    def run():
        subprocess.run([ruff, "format", "--isolated", "--no-cache", "--stdin-filename", "x.py", "-"], input=data,
                       capture_output=True, check=False)

    return best_time(run, runs)


def refusal_rate():
    corpus = template_corpus.corpus(seed=1234, count=210)
    rng = random.Random(4321)
    counts = {"valid": [0, 0], "mutated, parses": [0, 0], "mutated, does not parse": [0, 0]}
    for i in range(len(corpus) + 400):
        text = corpus[i] if i < len(corpus) else template_corpus.mutate(corpus[i % len(corpus)], rng)
        if i < len(corpus):
            key = "valid"
        else:
            try:
                parse_template(text)
                key = "mutated, parses"
            except (SyntaxError, ValueError):
                key = "mutated, does not parse"
        counts[key][1] += 1
        try:
            format_template(text)
        except TemplateFormatError:
            counts[key][0] += 1
    return counts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--size", type=int, default=1 << 20)
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()

    formatted = format_template(template_corpus.large_template(args.size))
    mangled = mangle(formatted)
    mb = len(formatted.encode()) / 1e6
    t_formatted = best_time(lambda: format_template(formatted), args.runs)
    try:
        t_mangled = best_time(lambda: format_template(mangled), args.runs)
        mangled_note = ""
    except TemplateFormatError as exc:
        t_mangled, mangled_note = None, f"refused: {exc.message.splitlines()[0]}"
    mb_mangled = len(mangled.encode()) / 1e6
    print(f"template: {mb:.2f} MB formatted, {mb_mangled:.2f} MB mangled")
    print(f"format_template, already formatted: {mb / t_formatted:7.2f} MB/s ({t_formatted:.2f} s)")
    if t_mangled is not None:
        print(f"format_template, mangled:           {mb_mangled / t_mangled:7.2f} MB/s ({t_mangled:.2f} s)")
    else:
        print(f"format_template, mangled:           {mangled_note}")
    for size in (4 << 10, 16 << 10, 200 << 10, args.size):
        page = template_corpus.one_line_page(size)
        page_mb = len(page.encode()) / 1e6
        try:
            t_page = best_time(lambda: format_template(page), args.runs)
            grown = len(format_template(page).encode()) / 1e6 / page_mb
            print(f"format_template, one-line page of {page_mb:.3f} MB: {page_mb / t_page:7.2f} MB/s ({t_page:.3f} s, "
                  f"output {grown:.2f}x)")
        except TemplateFormatError as exc:
            print(f"format_template, one-line page of {page_mb:.3f} MB: refused: {exc.message.splitlines()[0]}")
    py = python_file(len(formatted.encode()))
    t_ruff = ruff_seconds(py, args.runs)
    if t_ruff is None:
        print("ruff format: not installed")
    else:
        py_mb = len(py.encode()) / 1e6
        print(f"ruff format, {py_mb:.2f} MB of Python:  {py_mb / t_ruff:7.2f} MB/s ({t_ruff:.2f} s)")
        if t_mangled is not None:
            print(f"ratio ruff / format_template (mangled): {(py_mb / t_ruff) / (mb_mangled / t_mangled):.1f}x")
    start = time.perf_counter()
    for key, (refused, total) in refusal_rate().items():
        print(f"refused {key:>24}: {refused:4d} of {total:4d} ({100.0 * refused / max(total, 1):.1f}%)")
    print(f"(refusal survey {time.perf_counter() - start:.1f} s)")


if __name__ == "__main__":
    main()
