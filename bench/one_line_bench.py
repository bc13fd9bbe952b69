"""Growth of parse_template on rows of filtered loops and of format_template
on pages written on one line, each at n and 4n (4 for linear growth, 16 for
quadratic), the two sizes timed in turns in one process and the peak memory
of each measured in a fresh one.

Rows: `<li c-for="x in xs if x">` and two other filter forms beside the
same rows without a filter; the last column is the filtered rows' time over
the unfiltered ones' at 4n.

One-line pages: sections of filtered loops, components with fills and
expressions, all on one line, at 300 KB / 1.2 MB and 400 KB / 1.6 MB, with
and without the filters: time, MB/s, the growth ratio and the peak memory
of the format over its input.

Run: python bench/one_line_bench.py
"""

import json
import os
import subprocess
import sys

ROWS = {
    "if x": ('<li c-for="x in xs if x">x</li>\n', '<li c-for="x in xs">x</li>\n'),
    "if r.visible and r.id > 3": (
        '<tr c-for="r in rows if r.visible and r.id > 3"><td>r</td></tr>\n',
        '<tr c-for="r in rows"><td>r</td></tr>\n',
    ),
    "if a if b": ('<li c-for="a, b in pairs if a if b">a</li>\n', '<li c-for="a, b in pairs">a</li>\n'),
}


def section(i, filtered):
    """One section of a page: a filtered loop, a component with fills and
    expressions, its names varied by `i`."""
    cond = f" if item.visible and item.rank > {i % 7}" if filtered else ""
    pairs_cond = " if key if value" if filtered else ""
    return (
        f'<section class="block block-{i % 11}" id="s{i}">'
        f'<h2 class="title">{{{{ page.titles[{i % 5}] }}}} &ndash; section {i}</h2>'
        f'<ul class="items"><li c-for="item in items_{i % 13}{cond}" class="item">'
        f'<a href="{{{{ item.url }}}}">{{{{ item.name | default("untitled") }}}}</a> '
        f"<span>{{{{ format_price(item.price, currency='EUR') }}}}</span></li></ul>"
        f'<c-card title="Card {i}" c-variant="variants[{i % 3}]">'
        f'<c-fill name="header" data="{{ heading, level as depth }}"><h3>{{{{ heading }}}} ({{{{ depth }}}})</h3></c-fill>'
        f'<c-fill name="default"><p c-for="key, value in entries_{i % 4}.items(){pairs_cond}">'
        f"{{{{ key }}}}: {{{{ value + offset }}}}</p></c-fill></c-card>"
        f'<p class="summary">{{{{ user.name }}}} has {{{{ counts[{i % 9}] * 2 + 1 }}}} items.</p>'
        "</section>"
    )


def one_line_sections(target_bytes, filtered=True):
    """Sections on one line, about `target_bytes` in all."""
    parts, size, i = [], 0, 0
    while size < target_bytes:
        part = section(i, filtered)
        parts.append(part)
        size += len(part)
        i += 1
    return "".join(parts) + "\n"


# A first call builds the tables that a process builds once.
WARM = '<div><p c-for="x in xs if x">{{ x }}</p></div>'

# Times the texts in turns, the best of `runs` each: a machine whose speed
# drifts over seconds then slows every size alike, and the ratios hold.
TIMER = """
import json, sys, time
sys.path.insert(0, {bench!r})
import one_line_bench as b
from velto_core.template_formatter import format_template
from velto_core.template_parser import parse_template
texts = [{makes}]
run = {run}
run(b.WARM)  # tables are built once per process
best = [float("inf")] * len(texts)
for _ in range({runs}):
    for i, text in enumerate(texts):
        start = time.perf_counter()
        run(text)
        best[i] = min(best[i], time.perf_counter() - start)
print(json.dumps([{{"seconds": t, "bytes": len(x.encode())}} for t, x in zip(best, texts)]))
"""

# The peak memory of one text, in a process of its own.
PEAK = """
import json, resource, sys
sys.path.insert(0, {bench!r})
import one_line_bench as b
from velto_core.template_formatter import format_template
text = {make}
run = {run}
run(b.WARM)
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
for _ in range(2):
    run(text)
after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(json.dumps({{"peak": (after - before) * 1024}}))
"""


def run_child(code):
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    return json.loads(out.stdout)


def times(makes, run, runs):
    bench = os.path.dirname(os.path.abspath(__file__))
    return run_child(TIMER.format(bench=bench, makes=", ".join(makes), run=run, runs=runs))


def peak(make, run):
    return run_child(PEAK.format(bench=os.path.dirname(os.path.abspath(__file__)), make=make, run=run))["peak"]


def rows(n=4000):
    print(f"parse_template, rows of one c-for each: n = {n:,}, 4n = {4 * n:,}")
    print(f"{'filter':28} {'time n':>9} {'time 4n':>9} {'ratio':>6} {'plain n':>9} {'plain 4n':>9} {'ratio':>6} "
          f"{'filtered/plain at 4n':>21}")
    for name, (filtered, plain) in ROWS.items():
        # Rows parse in milliseconds: the best of more runs keeps the ratios steady.
        t = [r["seconds"] for r in
             times([f"{row!r} * {k}" for row in (filtered, plain) for k in (n, 4 * n)], "parse_template", runs=9)]
        print(f"{name:28} {t[0]:>8.3f}s {t[1]:>8.3f}s {t[1] / t[0]:>6.1f} {t[2]:>8.3f}s {t[3]:>8.3f}s "
              f"{t[3] / t[2]:>6.1f} {t[1] / t[3]:>21.1f}")


def pages():
    print("format_template, pages of sections on one line")
    print(f"{'page':22} {'input n':>10} {'input 4n':>10} {'time n':>8} {'time 4n':>8} {'ratio':>6} {'MB/s n':>7} "
          f"{'MB/s 4n':>7} {'peak/input n':>12} {'peak/input 4n':>13}")
    for filtered in (True, False):
        for n in (300_000, 400_000):
            makes = [f"b.one_line_sections({k}, {filtered})" for k in (n, 4 * n)]
            small, large = times(makes, "format_template", runs=5)
            small["peak"], large["peak"] = (peak(make, "format_template") for make in makes)
            label = "filtered loops" if filtered else "plain loops"
            print(f"{label:22} {small['bytes']:>10,} {large['bytes']:>10,} {small['seconds']:>7.2f}s "
                  f"{large['seconds']:>7.2f}s {large['seconds'] / small['seconds']:>6.1f} "
                  f"{small['bytes'] / 1e6 / small['seconds']:>7.2f} {large['bytes'] / 1e6 / large['seconds']:>7.2f} "
                  f"{small['peak'] / small['bytes']:>12.0f} {large['peak'] / large['bytes']:>13.0f}")


def main():
    rows()
    pages()


if __name__ == "__main__":
    main()
