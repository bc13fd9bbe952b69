"""What the tag, attribute, slot and scope checks cost parse_template.

Runs the same generated templates through two builds of the module, side by
side: one without the checks (BEFORE, a folder holding a velto_core package)
and one with them (AFTER). The builds run alternately in fresh processes and
the best time of each is kept, so a busy machine disturbs both alike.

    python bench/validation_bench.py BEFORE_DIR AFTER_DIR [ROUNDS]

Two templates: the markup of the parser benchmark (cards with loops,
conditions and expressions), and a component-heavy one (components with
fills in control flow, slots and data bindings), where the checks do most.
"""

import random
import subprocess
import sys

TARGET_BYTES = 1_000_000
WORDS = "alpha beta gamma delta caf\u00e9 na\u00efve r\u00e9sum\u00e9 component render slot \u65e5\u672c".split()


def card(rng, n):
    return "\n".join(
        [
            "{# card %d #}" % n,
            f'<div class="card card--{n % 7}" id="card-{n}" data-index="{n}">',
            f"  <h3 class=\"title\">{{{{ item.title }}}} &mdash; {rng.choice(WORDS)}</h3>",
            f'  <img src="/img/{n}.webp" alt="Picture {n}" loading="lazy">',
            f"  <p>{' '.join(rng.choice(WORDS) for _ in range(12))} {{{{ user.name | default('guest') }}}}</p>",
            '  <ul class="tags"><c-for each="tag in item.tags"><li class="tag">{{ tag.label }}</li></c-for></ul>',
            '  <c-if cond="item.price > 10"><span class="price">{{ "%.2f" % item.price }}</span></c-if>',
            "</div>",
        ]
    )


def component(rng, n):
    return "\n".join(
        [
            f'<c-card title="Card {n}" #c-key="k{n}" @click="open({n})">',
            '  <c-fill name="header"><h3>{{ item.title }}</h3></c-fill>',
            '  <c-if cond="item.rows">',
            '    <c-fill name="rows" data="{ row, index as i }">',
            f"      <c-for each=\"cell in row\"><td>{{{{ cell }}}} {rng.choice(WORDS)}</td></c-for>",
            "    </c-fill>",
            "  </c-if>",
            '  <c-else><c-fill name="empty">nothing</c-fill></c-else>',
            '  <c-fill name="footer"><c-slot name="extra" required></c-slot></c-fill>',
            "</c-card>",
        ]
    )


def generate(make):
    rng = random.Random(7)
    parts, size, n = [], 0, 0
    while size < TARGET_BYTES:
        piece = make(rng, n)
        parts.append(piece)
        size += len(piece.encode())
        n += 1
    return "\n".join(parts)


CHILD = """
import sys
sys.path.insert(0, sys.argv[1])
sys.path.insert(0, sys.argv[2])
from velto_core import template_parser
from parse_template_bench import fresh_copy
from timing import best_time
import validation_bench as vb
text = vb.generate(getattr(vb, sys.argv[3]))
print(best_time(template_parser.parse_template, 3, lambda: fresh_copy(text)))
"""


def timed(package_dir, kind):
    here = sys.path[0]
    out = subprocess.run([sys.executable, "-c", CHILD, package_dir, here, kind], check=True, capture_output=True,
                         text=True)
    return float(out.stdout)


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    before, after = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    for kind in ("card", "component"):
        t_before = t_after = float("inf")
        for _ in range(rounds):
            t_before = min(t_before, timed(before, kind))
            t_after = min(t_after, timed(after, kind))
        print(f"{kind:9}  without checks {t_before * 1000:7.1f} ms   with checks {t_after * 1000:7.1f} ms   "
              f"ratio {t_after / t_before:.3f}")


if __name__ == "__main__":
    main()
