"""A select with thousands of variants compiles, links and resolves each key
to its own variant; a repeated key far from its first use is still found."""

import json
import os
import sys

import pytest
from velto_core.i18n import CatalogCompiler

sys.path.insert(0, os.path.dirname(__file__))
from i18n_support import catalog, compile_error, request

KEYS = 3000


def select_source(last_key="other"):
    variants = "".join(f"    [k{i}] Variant {i}\n" for i in range(KEYS))
    return f"# @param {{str}} $tone\nm = {{ $tone ->\n{variants}   *[{last_key}] Other\n}}\n"


def select_request(source):
    return request([catalog("app/en.ftl", "en", source)], active=("en",), fallbacks={})


def tone(value):
    return json.dumps({"tone": {"type": "str", "value": value}})


def test_every_key_keeps_its_variant():
    text = select_request(select_source())
    compiled = CatalogCompiler().compile(text)
    for i in (0, 1, KEYS // 2, KEYS - 1):
        assert compiled.format("en", "m", tone(f"k{i}")) == f"Variant {i}"
    assert compiled.format("en", "m", tone("unknown")) == "Other"
    unit = CatalogCompiler().compile_link_unit(text)
    assert json.loads(unit)["catalogs"]


@pytest.mark.parametrize("method", ["compile", "compile_link_unit"])
def test_repeated_key_far_from_its_first_use(method):
    source = select_source(last_key="k0")
    error = compile_error(getattr(CatalogCompiler(), method), select_request(source))
    assert error.code == "I18N_SELECTOR_VARIANT_DUPLICATE"
    assert str(error) == 'selector variant "k0" is declared more than once'
    diagnostic = json.loads(error.diagnostic_json)
    assert diagnostic["start"] == source.rindex("[k0]") + 1
