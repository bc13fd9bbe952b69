"""Templates with much on one line: expressions, start tags and block
elements far right on a long line stay there instead of being broken at
their own column, so the layout converges and keeps to its line limit."""

import importlib.util
import pathlib

import pytest

from velto_core.template_formatter import format_template

_spec = importlib.util.spec_from_file_location("template_corpus", pathlib.Path(__file__).with_name("template_corpus.py"))
template_corpus = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(template_corpus)

TERMS = ('<p>Read our <a href="/terms">terms</a> and our privacy notice before you place the order, and then continue '
         'to <a href="{{ url(\'checkout\', step=1, coupon=request.args.get(\'coupon\')) }}">checkout</a>.</p>')
PRICE_ROW = ('<li c-for="item in items" class="row"><a class="link" href="{{ item.url }}">{{ item.title }}</a> '
             '<span class="price">{{ format_price(item.price, currency=item.currency, locale=request.locale) }}</span>'
             '</li>')
WORDS = "Some words here and there, " * 4


def deepest_indent(text):
    return max(len(line) - len(line.lstrip(" ")) for line in text.splitlines())


# Each input with the element levels its layout adds.
FAR_RIGHT = [
    ("link after a long sentence", TERMS, 0),
    ("call after a long row", f"<ul>{PRICE_ROW}</ul>", 0),
    ("in block elements", f"<main><article>{TERMS}{TERMS}</article></main>", 2),
    ("row in block elements", f"<div><section><ul>{PRICE_ROW}{PRICE_ROW}</ul></section></div>", 2),
    ("start tag with a long attribute far right",
     f'<p>{WORDS}<a class="link" href="{{{{ url_for(\'item\', id=item.id, slug=item.slug) }}}}" '
     f'title="{{{{ item.title }}}}">{{{{ item.title }}}}</a></p>', 0),
    ("expression attribute far right",
     f'<p>{WORDS}<span c-if="user.is_authenticated and user.has_permission(\'edit\', item)" class="badge">edit'
     '</span></p>', 0),
    ("spacing normalized far right", f"<p>{WORDS}{WORDS}{{{{ total+1 }}}} <b   class = 'x'  >y</b></p>", 0),
    ("block element far right", f"<span>{WORDS}{WORDS}</span><div><p>a</p><p>b</p></div>", 0),
    ("written over lines far right", f"<p>{WORDS}{WORDS}{{{{ f(\n  a,\n  b\n) }}}}</p>", 0),
]


@pytest.mark.parametrize("text,levels", [(t, n) for _, t, n in FAR_RIGHT], ids=[name for name, _, _ in FAR_RIGHT])
def test_far_right_stays_on_its_line(text, levels):
    out = format_template(text)
    assert format_template(out) == out
    assert deepest_indent(out) <= deepest_indent(text) + 2 * levels
    assert len(out) <= 1.3 * len(text)


def test_far_right_is_normalized_on_its_line():
    out = format_template(f"<p>{WORDS}{WORDS}{{{{ total+1 }}}} <b   class = 'x'  c-if='is_visible(user,item)'>y</b> "
                          "{{ f(\n  a,\n  b\n) }}</p>")
    assert out == (f"<p>{WORDS}{WORDS}{{{{ total + 1 }}}} <b class='x' c-if='is_visible(user, item)'>y</b> "
                   "{{ f(a, b) }}</p>")
    # A trailing comma keeps the call over lines: it is left as written.
    kept = f"<p>{WORDS}{WORDS}{{{{ f(\n  a,\n  b,\n) }}}}</p>"
    assert format_template(kept) == kept


def test_with_room_the_layout_is_unchanged():
    # The same call and a start tag where they have room break as they always did.
    out = format_template(f'<p>{{{{ format_price(item.price, currency=item.currency, locale=request.locale) }}}} '
                          f'<span class="price" title="{"t" * 20}">x</span></p>')
    assert out == ('<p>{{\n  format_price(\n    item.price,\n    currency=item.currency,\n    locale=request.locale,\n'
                   f'  )\n}}}} <span class="price" title="{"t" * 20}">x</span></p>')
    out = format_template(f'<section><p class="price" title="{"t" * 80}">x</p></section>')
    assert out == f'<section>\n  <p\n    class="price"\n    title="{"t" * 80}"\n  >x</p>\n</section>'


@pytest.mark.parametrize("size", [4 << 10, 16 << 10, 200 << 10])
def test_pages_written_on_one_line(size):
    page = template_corpus.one_line_page(size)
    out = format_template(page)
    assert format_template(out) == out
    assert len(out) <= 2 * len(page)


@pytest.mark.parametrize("n", [4_000, 16_000])
def test_many_skip_directives_on_one_line(n):
    # bench/growth_bench.py times these.
    text = "<div>" + '{# fmt: skip #}<p a="1">x</p>' * n + "</div>"
    out = format_template(text)
    assert out == "<div>\n  " + text[5:-6] + "\n</div>"
