"""The embedded-format protocol beside format_template: prepare, and prepare
plus finish with an identity provider, over realistic pages with script and
style bodies, as ratios to format_template on the same pages. Also a page
holding one large script body (minified and laid out), where the body
scans and reframing are what prepare adds.

Run: python bench/embedded_format_bench.py [--pages N] [--runs N]
"""
import argparse
import importlib.util
import os
import pathlib
import sys

sys.path.insert(0, os.path.dirname(__file__))
from timing import best_time  # noqa: E402

from velto_core.template_formatter import (TemplateFormatError, finish_embedded_format,  # noqa: E402
                                           format_template, prepare_embedded_format)

ROOT = pathlib.Path(__file__).resolve().parent.parent
_spec = importlib.util.spec_from_file_location("template_corpus", ROOT / "tests/template_formatter/template_corpus.py")
template_corpus = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(template_corpus)


def accepted(pages):
    out = []
    for page in pages:
        try:
            format_template(page)
        except TemplateFormatError:
            continue
        out.append(page)
    return out


def format_all(pages):
    for page in pages:
        format_template(page)


def prepare_all(pages):
    for page in pages:
        prepare_embedded_format(page)


def round_trip_all(pages):
    for page in pages:
        plan = prepare_embedded_format(page)
        replies = [("formatted", plan.id, r[0], r[4], "identity", None) for r in plan.requests]
        finish_embedded_format(plan, replies)  # a reply that gives the bodies back always composes


def script_page(minified, size=1 << 20):
    line = "total=items.map(function(x){return x.price/100}).reduce(function(a,b){return a+b},0)/count;"
    if not minified:
        line = "\n    const total = items.map((x) => x.price / 100).reduce((a, b) => a + b, 0) / count;\n"
    body = line * (size // len(line))
    return "<html>\n  <body>\n    <script>" + body + "</script>\n  </body>\n</html>\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pages", type=int, default=60)
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    pages = accepted([t for t in template_corpus.corpus(seed=2024, count=args.pages * 3)
                      if "<script" in t or "<style" in t][: args.pages])
    size = sum(len(p.encode()) for p in pages)
    base = best_time(lambda: format_all(pages), args.runs)
    prep = best_time(lambda: prepare_all(pages), args.runs)
    both = best_time(lambda: round_trip_all(pages), args.runs)
    print(f"{len(pages)} realistic pages, {size / 1024:.0f} KB")
    print(f"  format_template           {base * 1000:8.1f} ms   1.00x")
    print(f"  prepare_embedded_format   {prep * 1000:8.1f} ms   {prep / base:.2f}x")
    print(f"  prepare + finish          {both * 1000:8.1f} ms   {both / base:.2f}x")
    for minified in (True, False):
        page = script_page(minified)
        base = best_time(lambda: format_template(page), args.runs)
        prep = best_time(lambda: prepare_embedded_format(page), args.runs)
        kind = "minified" if minified else "laid out"
        print(f"1 MB {kind} script body: format_template {base * 1000:.1f} ms, "
              f"prepare {prep * 1000:.1f} ms ({prep / base:.2f}x)")


if __name__ == "__main__":
    main()
