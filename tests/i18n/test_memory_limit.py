"""A compile that runs out of address space ends in MemoryError: never in an
abort of the process (a worker thread's first use of its thread-local
storage used to be one)."""

import importlib.util
import pathlib
import textwrap

_spec = importlib.util.spec_from_file_location("memory_limit", pathlib.Path(__file__).parents[1] / "memory_limit.py")
memory_limit = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(memory_limit)

# 24 catalogs of 1,000 messages each: a compile needs more than the limits,
# and runs out in the checks, the lowering or the loading of the result.
CHILD = memory_limit.PREAMBLE + textwrap.dedent("""
    import json
    LOCALES = ["en", "de", "fr", "es", "it", "nl", "pt", "sv", "da", "fi", "pl", "cs",
               "sk", "hu", "ro", "bg", "el", "tr", "ru", "uk", "ja", "ko", "zh", "ar"]

    def source(locale):
        return "".join(
            ("# @param {int} $n\\n" if locale == "en" else "")
            + f"m{i} = {{ $n ->\\n    [one] one {locale} {i}\\n"
            f"   *[other] {{ NUMBER($n, profile: \\"plain\\") }} {locale} {i}\\n}}\\n"
            f"    .title = T {i} {{ NUMBER($n, profile: \\"plain\\") }}\\n"
            for i in range(1000))

    request = json.dumps({
        "schema_version": 1, "active_locales": LOCALES,
        "fallbacks": {locale: ["en"] for locale in LOCALES if locale != "en"},
        "packages": [{"name": "app", "source_locale": "en", "exports": []}],
        "catalogs": [{"path": f"app/{locale}.ftl", "package": "app", "layer": "base", "precedence": 0,
                      "locale": locale, "source": source(locale), "missing_param_type": "warning"}
                     for locale in LOCALES],
        "formats": {"number": {"plain": {}}}})
    from velto_core.i18n import CatalogCompiler
    under_limit(lambda: CatalogCompiler().compile(request))
""")


@memory_limit.on_linux
@memory_limit.without_sanitizer
def test_compile_under_a_memory_limit_raises_memory_error():
    memory_limit.assert_result_or_memory_error(CHILD)
