"""Catalogs compiled through CatalogCompiler.compile and formatted by the
reference Fluent runtime (with stand-ins for our runtime functions) give the
texts of the authored catalog: selects, plurals, exact keys, multi-line
text, message and term references, fallbacks."""

import json
import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "compiler"))
from i18n_support import catalog, request  # noqa: E402
from test_compiled_oracle import ARGUMENTS, bundle, formatted, native, number_standin, plural_standin  # noqa: E402

from velto_core.i18n import CatalogCompiler  # noqa: E402

EN = """\
-brand = Velto Shop
# @param {str} $user
greeting = Hello, { $user }!
# @param {str} $user
welcome = Welcome to { -brand }, { $user }.
    .title = { -brand } welcomes you
# @param {int} $count
cart-count = { $count ->
    [0] Your cart is empty.
    [one] One item in { -brand }'s cart.
   *[other] { NUMBER($count, profile: "plain") } items in your cart.
}
# @param {Decimal} $amount
price = { $amount ->
    [0] free
    [1.5] one and a half
   *[other] { NUMBER($amount, profile: "plain") } units
}
# @param {str} $tone
# @param {str} $user
# @param {int} $count
nested = { $tone ->
    [formal] Dear { $user }, { $count ->
        [one] one message.
       *[other] { NUMBER($count, profile: "plain") } messages.
    }
   *[casual] { greeting } { cart-count }
}
# @param {str} $user
letter =
    Dear { $user },

      thank you.
    other = injected
    Regards, { -brand }
reference = { welcome.title } / { greeting }
"""

DE = """\
-marke = Velto Laden
greeting = Hallo, { $user }!
cart-count = { $count ->
    [0] Leer.
   *[other] { NUMBER($count, profile: "plain") } Artikel bei { -marke }.
}
"""

OUTPUTS = ["cart-count", "greeting", "letter", "nested", "price", "reference", "welcome", "welcome.title"]


@pytest.fixture(scope="module")
def compiled():
    text = request(
        catalogs=[catalog("app/en.ftl", "en", EN), catalog("app/de.ftl", "de", DE)],
        formats={"number": {"plain": {}}},
    )
    return json.loads(CatalogCompiler().compile(text).artifact_json())


def runtime_functions():
    return {
        "NUMBER": number_standin,
        "VELTO_TEXT": lambda value: str(native(value)),
        "SLOT": lambda value: str(native(value)),
        "VELTO_PLURAL": plural_standin,
    }


@pytest.mark.parametrize("locale", ["en", "de", "fr"])
def test_compiled_outputs_format_like_the_authored_ones(compiled, locale):
    # An output is served wholly from its bundle locale: the authored
    # reading is that locale's catalog alone.
    authored = {"en": bundle(EN, {"NUMBER": number_standin}), "de": bundle(DE, {"NUMBER": number_standin})}
    bundles = {name: bundle(text, runtime_functions()) for name, text in compiled["artifacts"].items()}
    manifest = compiled["manifest"][locale]
    assert sorted(manifest) == OUTPUTS
    for output in OUTPUTS:
        entry = manifest[output]
        for args in ARGUMENTS:
            expected = formatted(authored[entry["bundle_locale"]], output, args)
            assert formatted(bundles[entry["bundle_locale"]], entry["internal_id"], args) == expected, (output, args)


def test_fallback_and_bundle_locales(compiled):
    assert sorted(compiled["artifacts"]) == ["de", "en"]
    assert compiled["manifest"]["fr"] == compiled["manifest"]["en"]
    de = compiled["manifest"]["de"]
    # cart-count is translated; nested reaches it but is itself only in en
    assert de["cart-count"]["bundle_locale"] == "de"
    assert de["nested"]["bundle_locale"] == "en"
    assert compiled["stats"]["linked_outputs"] == 3 * len(OUTPUTS)
