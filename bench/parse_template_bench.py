"""Throughput of template_parser.parse_template on a generated ~1 MB template.

Side by side with Jinja2's `Environment().parse` on a template of the same
structure (the same markup, loops as `{% for %}`, conditions as `{% if %}`,
the same expressions). Both times include building the Python objects of the
result. Jinja2 is a benchmark-only dependency; without it only our numbers
are printed.
"""

import os
import random
import subprocess
import sys

from timing import best_time

from velto_core import template_parser

try:
    import jinja2
except ImportError:  # pragma: no cover - optional peer
    jinja2 = None

TARGET_BYTES = 1_000_000
RUNS = 5

# Two kinds of page: mostly ASCII (most sites) and one rich in non-ASCII text.
WORDS_BY_KIND = {
    "mostly ASCII": "alpha beta gamma delta cafe naive resume component render slot nihon".split(),
    "mostly non-ASCII": "alpha beta gamma delta caf\u00e9 na\u00efve r\u00e9sum\u00e9 component render slot \u65e5\u672c".split(),
}
WORDS = WORDS_BY_KIND["mostly non-ASCII"]

# Peak memory is measured in a fresh process per input, on inputs of this size.
MEMORY_BYTES = 10_000_000
MEMORY_RUNNER = """
import gc, resource, sys
sys.path.insert(0, {bench!r})
import parse_template_bench as b
from velto_core import template_parser
text = {make}
gc.collect()
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
tree = template_parser.parse_template(text)
after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(len(text.encode()), (after - before) * 1024)
"""


def block(rng, n, velto):
    """One card: static markup, expressions, a loop and a condition."""
    word = rng.choice(WORDS)
    loop_open = '<c-for each="tag in item.tags">' if velto else "{% for tag in item.tags %}"
    loop_close = "</c-for>" if velto else "{% endfor %}"
    if_open = '<c-if cond="item.price > 10">' if velto else "{% if item.price > 10 %}"
    if_close = "</c-if>" if velto else "{% endif %}"
    comment = "{# card %d #}" % n
    return "\n".join(
        [
            comment,
            f'<div class="card card--{n % 7}" id="card-{n}" data-index="{n}">',
            f'  <h3 class="title">{{{{ item.title }}}} &mdash; {word}</h3>',
            f'  <img src="/img/{n}.webp" alt="Picture {n}" loading="lazy">',
            f"  <p>{' '.join(rng.choice(WORDS) for _ in range(12))} {{{{ user.name | default('guest') }}}}</p>",
            f'  <ul class="tags">{loop_open}<li class="tag">{{{{ tag.label }}}}</li>{loop_close}</ul>',
            f'  {if_open}<span class="price">{{{{ "%.2f" % item.price }}}}</span>{if_close}',
            "</div>",
        ]
    )


def generate(velto, kind="mostly non-ASCII", target=TARGET_BYTES):
    global WORDS
    WORDS = WORDS_BY_KIND[kind]
    rng = random.Random(7)
    parts, size, n = [], 0, 0
    while size < target:
        piece = block(rng, n, velto)
        parts.append(piece)
        size += len(piece.encode())
        n += 1
    return "\n".join(parts)


def fresh_copy(text):
    """An equal str with no UTF-8 form cached from an earlier run."""
    return "".join(list(text))


def peak_memory(make):
    """(input bytes, growth of peak RSS in bytes) of one parse in a fresh process."""
    code = MEMORY_RUNNER.format(bench=os.path.dirname(os.path.abspath(__file__)), make=make)
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    size, grown = out.stdout.split()
    return int(size), int(grown)


def memory():
    cases = {
        "realistic page, mostly ASCII": f"b.generate(True, 'mostly ASCII', {MEMORY_BYTES})",
        "realistic page, mostly non-ASCII": f"b.generate(True, 'mostly non-ASCII', {MEMORY_BYTES})",
        "flat <p></p>": f"'<p></p>' * {MEMORY_BYTES // 7}",
    }
    for name, make in cases.items():
        size, grown = peak_memory(make)
        print(f"peak RSS growth, {name}: {size / 1e6:.1f} MB in, {grown / 1e6:.0f} MB = {grown / size:.1f}x the input")


def main():
    for kind in WORDS_BY_KIND:
        speed(kind)
    memory()


def speed(kind):
    ours = generate(True, kind)
    size_mb = len(ours.encode()) / 1e6
    t_ours = best_time(template_parser.parse_template, RUNS, lambda: fresh_copy(ours))
    print(f"{kind} page")
    print(f"parse_template: {size_mb:.2f} MB in {t_ours * 1000:.1f} ms = {size_mb / t_ours:.1f} MB/s")
    if jinja2 is None:
        print("jinja2 not installed: no comparison")
        return
    theirs = generate(False, kind)
    env = jinja2.Environment()
    t_jinja = best_time(env.parse, RUNS, lambda: fresh_copy(theirs))
    jinja_mb = len(theirs.encode()) / 1e6
    print(f"jinja2 parse:   {jinja_mb:.2f} MB in {t_jinja * 1000:.1f} ms = {jinja_mb / t_jinja:.1f} MB/s")
    print(f"ratio (jinja2 time / parse_template time): {t_jinja / t_ours:.1f}x")


if __name__ == "__main__":
    main()
