"""Throughput of template_parser.parse_template on a generated ~1 MB template.

Side by side with Jinja2's `Environment().parse` on a template of the same
structure (the same markup, loops as `{% for %}`, conditions as `{% if %}`,
the same expressions). Both times include building the Python objects of the
result. Jinja2 is a benchmark-only dependency; without it only our numbers
are printed.
"""

import random

from timing import best_time

from velto_core import template_parser

try:
    import jinja2
except ImportError:  # pragma: no cover - optional peer
    jinja2 = None

TARGET_BYTES = 1_000_000
RUNS = 5

WORDS = "alpha beta gamma delta caf\u00e9 na\u00efve r\u00e9sum\u00e9 component render slot \u65e5\u672c".split()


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


def generate(velto):
    rng = random.Random(7)
    parts, size, n = [], 0, 0
    while size < TARGET_BYTES:
        piece = block(rng, n, velto)
        parts.append(piece)
        size += len(piece.encode())
        n += 1
    return "\n".join(parts)


def fresh_copy(text):
    """An equal str with no UTF-8 form cached from an earlier run."""
    return "".join(list(text))


def main():
    ours = generate(velto=True)
    size_mb = len(ours.encode()) / 1e6
    t_ours = best_time(template_parser.parse_template, RUNS, lambda: fresh_copy(ours))
    print(f"parse_template: {size_mb:.2f} MB in {t_ours * 1000:.1f} ms = {size_mb / t_ours:.1f} MB/s")
    if jinja2 is None:
        print("jinja2 not installed: no comparison")
        return
    theirs = generate(velto=False)
    env = jinja2.Environment()
    t_jinja = best_time(env.parse, RUNS, lambda: fresh_copy(theirs))
    jinja_mb = len(theirs.encode()) / 1e6
    print(f"jinja2 parse:   {jinja_mb:.2f} MB in {t_jinja * 1000:.1f} ms = {jinja_mb / t_jinja:.1f} MB/s")
    print(f"ratio (jinja2 time / parse_template time): {t_jinja / t_ours:.1f}x")


if __name__ == "__main__":
    main()
