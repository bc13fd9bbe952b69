"""A compile that runs out of address space ends in MemoryError: never in an
abort of the process (a worker thread's first use of its thread-local
storage used to be one)."""

import os
import subprocess
import sys
import textwrap
from concurrent.futures import ThreadPoolExecutor

import pytest

# 24 catalogs of 1,000 messages each: a compile needs more than the limits,
# and runs out in the checks, the lowering or the loading of the result.
CHILD = textwrap.dedent("""
    import json, resource, sys
    limit = int(sys.argv[1]) << 20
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
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    try:
        CatalogCompiler().compile(request)
        print("result")
    except MemoryError:
        print("MemoryError")
""")


def compile_under(limit_mb):
    done = subprocess.run([sys.executable, "-c", CHILD, str(limit_mb)], capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout.strip(), done.stderr[-500:]


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="RLIMIT_AS as Linux counts it")
@pytest.mark.skipif("san.so" in os.environ.get("LD_PRELOAD", ""),
                    reason="a sanitizer's shadow memory does not fit under an address-space limit")
def test_compile_under_a_memory_limit_raises_memory_error():
    limits = [200, 250, 300] * 3
    with ThreadPoolExecutor(max_workers=3) as pool:
        outcomes = list(pool.map(compile_under, limits))
    for limit, (code, out, err) in zip(limits, outcomes):
        assert code == 0 and out in ("MemoryError", "result"), (limit, code, out, err)
