"""Peak memory of format_template over the size of its input, for the kinds
of page users format, at sizes from 25 KB to 6.4 MB: pages of plain
sections on one line (one_line_bench.py), realistic pages (the formatter
tests' corpus: components with fills, loops with filters, conditions,
f-strings, tables, forms) as written and with their lines joined. Each
text is formatted twice in a process of its own; the peak is the growth of
its maximum resident size over what the process held before.

Run: PYTHONPATH=<build>/python python bench/format_memory_bench.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from one_line_bench import run_child  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

PEAK = """
import importlib.util, json, resource, sys
sys.path.insert(0, {bench!r})
import one_line_bench
spec = importlib.util.spec_from_file_location("template_corpus", {corpus!r})
template_corpus = importlib.util.module_from_spec(spec)
spec.loader.exec_module(template_corpus)
from velto_core.template_formatter import format_template
text = {make}
format_template(one_line_bench.WARM)  # tables are built once per process
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
for _ in range(2):
    format_template(text)
after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(json.dumps({{"bytes": len(text.encode()), "peak": (after - before) * 1024}}))
"""

PAGES = {
    "sections, one line": "one_line_bench.one_line_sections({size}, True)",
    "corpus pages": "template_corpus.large_template({size}, seed={seed})",
    "corpus pages, one line": "template_corpus.one_line_page({size}, seed={seed})",
}
SIZES = (25_000, 400_000, 1_600_000, 6_400_000)


def main():
    print(f"{'page':24} {'seed':>4} " + " ".join(f"{f'{s // 1000:,} KB':>14}" for s in SIZES))
    print(f"{'':29} " + " ".join(f"{'MB   x input':>14}" for _ in SIZES))
    worst = 0.0
    for name, make in PAGES.items():
        for seed in ((1, 7) if "seed" in make else (0,)):
            cells = []
            for size in SIZES:
                code = PEAK.format(bench=os.path.join(ROOT, "bench"),
                                   corpus=os.path.join(ROOT, "tests/template_formatter/template_corpus.py"),
                                   make=make.format(size=size, seed=seed))
                result = run_child(code)
                ratio = result["peak"] / result["bytes"]
                worst = max(worst, ratio)
                cells.append(f"{result['peak'] / 1e6:>6.1f} {ratio:>6.1f}x")
            print(f"{name:24} {seed:>4} " + " ".join(f"{c:>14}" for c in cells), flush=True)
    print(f"largest peak over input: {worst:.0f}x")


if __name__ == "__main__":
    main()
