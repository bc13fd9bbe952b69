"""The graph checks of a compile, through CatalogCompiler: each refusal
with its code, text and place, and hostile reference graphs that end in an
error instead of a hang or a crash."""

import json
import os
import sys
import threading

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from i18n_support import catalog, compile_error, request  # noqa: E402
from velto_core.i18n import CatalogCompiler  # noqa: E402


def english(source, active=("en",)):
    return request(catalogs=[catalog("app/en.ftl", "en", source)], active=active, fallbacks={})


SLOT = "# @param {Slot} $slot\n"


@pytest.mark.parametrize(
    "text, code, message",
    [
        (english("hello = { hello }\n"), "I18N_REFERENCE_CYCLE", "public reference cycle reaches hello"),
        (english("hello = { -t }\n-t = { -t }\n"), "I18N_REFERENCE_CYCLE", "message/term reference cycle reaches -t"),
        (english("# @param {int} $n\na = { $n } { b }\n# @param {str} $n\nb = { $n }\n"),
         "I18N_TRANSITIVE_TYPE_CONFLICT", "$n is inherited as both int and str"),
        (english("a = { -t }\n-t = { $x }\n"), "I18N_UNSUPPORTED_TERM_VARIABLE",
         "private term -t uses variables; parameterized private terms are not supported yet"),
        (english(SLOT + "# @param {int} $n\na = { $n ->\n [one] { $slot }\n *[other] text\n}\n"),
         "I18N_REQUIRED_SLOT_MISSING", "translation of a omits required Slot $slot on a reachable path"),
        (english(SLOT + "a = { { $slot } }\n"), "I18N_SLOT_NESTED", "Slot values must be direct standalone placeables"),
        (english(SLOT + "a = { NUMBER($slot) }\n"), "I18N_SLOT_FUNCTION",
         "Slot values cannot be passed to authored Fluent functions"),
        (english(SLOT + "a = { $slot ->\n *[a] x\n}\n"), "I18N_SLOT_SELECTOR", "Slot values cannot be selectors"),
        (request(catalogs=[catalog("app/en.ftl", "en", "# @param {Decimal} $p\na = { $p }\n# @param {int} $p\n"
                                   "b = { $p }\n"),
                           catalog("app/de.ftl", "de", "a = { b }\nb = { $p }\n")], active=("de",), fallbacks={}),
         "I18N_TRANSLATION_REFERENCE_TYPE_CONFLICT",
         "translation graph for a needs $p as int, but its source interface declares Decimal"),
    ],
)
def test_refusals(text, code, message):
    error = compile_error(CatalogCompiler().compile, text)
    assert (error.code, str(error)) == (code, message)


def test_located_at_the_translation():
    de = "hello = Hallo { $name }\n"
    text = request(catalogs=[catalog("app/en.ftl", "en", "hello = Hi\n"), catalog("app/de.ftl", "de", de)],
                   active=("de",), fallbacks={})
    error = compile_error(CatalogCompiler().compile, text)
    diagnostic = json.loads(error.diagnostic_json)
    assert error.code == "I18N_TRANSLATION_VARIABLE_ADDED"
    assert (diagnostic["path"], diagnostic["message_id"]) == ("app/de.ftl", "hello")
    assert de[diagnostic["start"]:diagnostic["end"]] == "name"


def test_hostile_reference_graphs_on_a_small_stack():
    doubling = "".join(f"m{i} = {{ m{i + 1} }}{{ m{i + 1} }}\n" for i in range(60)) + SLOT + "m60 = { $slot }\n"
    chain = "".join(f"m{i} = {{ m{i + 1} }}\n" for i in range(20000)) + "m20000 = end\n"
    results = []

    def run():
        compiler = CatalogCompiler()
        compiler.compile(english(doubling))
        results.append(compile_error(compiler.compile, english(chain)).code)

    # AddressSanitizer's frames are several times larger than a release build's.
    sanitized = "libasan" in os.environ.get("LD_PRELOAD", "")
    old = threading.stack_size((4096 if sanitized else 512) * 1024)
    try:
        thread = threading.Thread(target=run)
        thread.start()
        thread.join()
    finally:
        threading.stack_size(old)
    assert results == ["I18N_REFERENCE_DEPTH"]
