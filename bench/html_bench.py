"""Throughput of mark_html and transform_html on a generated ~2 MB page.

Side by side with `html.encode("utf-8")` of the same text (a memory-bound
floor) and, when lxml is installed, an lxml.html parse-and-serialize round
trip (the peer). Each function gets a fresh copy of the page per run, so that
no call profits from a UTF-8 form cached on the str by an earlier one.
"""

import random

from timing import best_time

from velto_core import html_transform

TARGET_BYTES = 2_000_000
RUNS = 15

# Three kinds of page: all ASCII (stored a byte per character, so encoding
# is a copy), mostly ASCII with the odd dash or accented word (most sites;
# one such character makes Python store the whole str two bytes per
# character), and one rich in non-ASCII text.
WORDS_BY_KIND = {
    "ASCII only": (
        "the quick brown fox jumps over lazy dog cafe naive resume prix 12 euro "
        "facade uber strasse component render slot"
    ).split(),
    "mostly ASCII": (
        "the quick brown fox jumps over lazy dog caf\u00e9 naive resume prix 12 euro "
        "facade uber strasse component render slot \u2014 and it\u2019s"
    ).split(),
    "mostly non-ASCII": (
        "the quick brown fox jumps over lazy dog caf\u00e9 na\u00efve r\u00e9sum\u00e9 "
        "prix 12\u00a0\u20ac \u2014 fa\u00e7ade \u00fcber stra\u00dfe component render slot"
    ).split(),
}
WORDS = WORDS_BY_KIND["mostly non-ASCII"]


def paragraph(rng):
    words = []
    for _ in range(rng.randrange(8, 40)):
        word = rng.choice(WORDS)
        roll = rng.random()
        if roll < 0.05:
            word = f'<a href="/items/{rng.randrange(10_000)}?ref=list&amp;page=2" class="link">{word}</a>'
        elif roll < 0.08:
            word = f"<strong>{word}</strong>"
        elif roll < 0.10:
            word = f"<em class=\"hl\">{word}</em>"
        words.append(word)
    return " ".join(words)


def card(rng, n):
    attrs = (
        f'class="card card--{n % 7} shadow-sm" id="card-{n}" data-index="{n}" '
        f"data-velto-key='k{n}' aria-labelledby=\"card-{n}-title\" role=\"article\""
    )
    body = [
        f"<!-- card {n} -->",
        f'<div {attrs}>',
        f'  <header class="card__head"><h3 id="card-{n}-title" class="title">Item {n} &mdash; {rng.choice(WORDS)}</h3>',
        f'  <img src="/img/{n}.webp" alt="Picture {n}" width="320" height="200" loading="lazy"></header>',
        f'  <div class="card__body"><p>{paragraph(rng)}</p><p>{paragraph(rng)}</p>',
        '  <ul class="tags">' + "".join(f'<li class="tag">{rng.choice(WORDS)}</li>' for _ in range(4)) + "</ul>",
        '  <form method="post" action="/cart"><input type="hidden" name="id" value="%d">'
        '<input type="number" name="qty" value="1" min="1"><button type="submit" disabled>Add</button></form>' % n,
        "  </div>",
    ]
    if n % 6 == 0:
        body.append(
            "  <script>document.querySelectorAll('.card').forEach((el, i) => "
            "{ if (i < 3 && el.dataset.index > 0) { el.classList.add('first'); } });</script>"
        )
    if n % 4 == 0:
        body.append(f'  <template c-render-id="child-{n}"></template>')
    body.append('  <footer class="card__foot"><br><small>Updated <time datetime="2026-12-16">today</time></small></footer>')
    body.append("</div>")
    return "\n".join(body)


def make_page(seed=1, kind="mostly non-ASCII"):
    global WORDS
    WORDS = WORDS_BY_KIND[kind]
    rng = random.Random(seed)
    head = (
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>Catalogue &middot; Velto</title><link rel=\"stylesheet\" href=\"/app.css\">"
        "<style>.card > .card__head { display: flex; } .tag + .tag { margin-left: 4px; }"
        " a[href^='/items'] { color: #333; }</style>"
        "<script>window.__state = { items: [], ready: false }; if (1 < 2) { console.log('<div>'); }</script>"
        "</head><body class=\"page\"><div id=\"app\" class=\"layout\"><nav class=\"nav\"><ul>"
        + "".join(f'<li><a href="/section/{i}" class="nav__link">Section {i}</a></li>' for i in range(12))
        + "</ul></nav><main class=\"content\"><section class=\"grid\">\n"
    )
    parts = [head]
    size = len(head)
    n = 0
    while size < TARGET_BYTES:
        block = card(rng, n)
        parts.append(block)
        size += len(block.encode("utf-8"))
        n += 1
    parts.append("\n</section></main><footer class=\"site-footer\"><p>&copy; 2026</p></footer></div></body></html>\n")
    return "".join(parts)


def fresh(page):
    # A new str object with the same text and no cached UTF-8 form.
    return (page + "x")[:-1]


def main():
    for kind in WORDS_BY_KIND:
        run(kind)


def run(kind):
    page = make_page(kind=kind)
    megabytes = len(page.encode("utf-8")) / 1e6
    roots = ["data-cid-c1"]
    all_attrs = ["data-v-7f3a"]

    rows = [
        ("html.encode('utf-8') floor", lambda t: t.encode("utf-8")),
        ("mark_html", lambda t: html_transform.mark_html(t, roots, "c-render-id")),
        ("transform_html", lambda t: html_transform.transform_html(t, roots, all_attrs)),
        (
            "transform_html (check, track)",
            lambda t: html_transform.transform_html(
                t, roots, all_attrs, check_end_names=True,
                track_added_attributes_for_tags_with_this_attribute="data-velto-key",
            ),
        ),
    ]
    try:
        import lxml.html

        def lxml_round_trip(text):
            return lxml.html.tostring(lxml.html.document_fromstring(text), encoding="unicode")

        rows.append(("lxml.html parse + serialize", lxml_round_trip))
    except ImportError:
        pass

    times = {name: best_time(fn, RUNS, lambda: fresh(page)) for name, fn in rows}
    floor = times[rows[0][0]]
    print(f"{kind} page: {megabytes:.2f} MB of UTF-8, best of {RUNS} runs")
    print(f"{'':32} {'ms':>8} {'MB/s':>8} {'x floor':>8}")
    for name, _ in rows:
        t = times[name]
        print(f"{name:32} {t * 1e3:8.2f} {megabytes / t:8.0f} {t / floor:8.2f}")
    if "lxml.html parse + serialize" in times:
        peer = times["lxml.html parse + serialize"]
        print(f"transform_html vs lxml round trip: {peer / times['transform_html']:.2f}x faster")
    else:
        print("lxml is not installed: no peer round trip")


if __name__ == "__main__":
    main()
