"""The i18n classes from many Python threads, and memory over many calls."""

import json
import os
import sys
import threading

import pytest

sys.path.insert(0, os.path.dirname(__file__))
from i18n_support import catalog, request  # noqa: E402
from velto_core.i18n import CatalogCompiler, I18nCompileError, TextCatalog

THREADS = 8


def run_threads(work):
    results = [None] * THREADS
    errors = []
    barrier = threading.Barrier(THREADS)

    def body(index):
        try:
            barrier.wait()
            results[index] = work(index)
        except BaseException as error:  # noqa: BLE001 - reported below
            errors.append(error)

    threads = [threading.Thread(target=body, args=(i,)) for i in range(THREADS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert errors == []
    return results


def outcome(call, *args):
    try:
        return ("ok", call(*args))
    except I18nCompileError as error:
        return (error.code, str(error), error.diagnostic_json)


CALLS = [
    ("format", "en", "hello", '{"user":{"type":"str","value":"Ana"}}'),
    ("resolve_json", "fr", "hello", '{"user":{"type":"str","value":"Ana"}}'),
    ("format", "de", "missing"),
    ("resolve_rich_json", "en", "hello", "{}", "[]"),
    ("format_number", "de", "n", "1234.5"),
    ("format_date", "ja", "d", 2024, 2, 29),
    ("format_list", "fr", "l", ["a", "b", "c"]),
    ("parse_number_json", "de", "n", "1.234,5"),
    ("parse_date_segments_json", "en", "d", "2024", "2", "29"),
    ("parse_date_json", "de", "s", "29.02.2024"),
    # Written from the catalog's state on each call, never kept.
    ("artifact_json",),
]

FORMATS = {
    "number": {"n": {}},
    "date": {"d": {"length": "short", "input": {"mode": "segments"}},
             "s": {"length": "medium", "input": {"mode": "strict_text"}}},
    "list": {"l": ["and", "wide"]},
}


def test_compiled_catalog_shared_by_threads():
    compiled = CatalogCompiler().compile(request(formats=FORMATS))
    expected = [outcome(getattr(compiled, name), *args) for name, *args in CALLS]

    def work(_):
        seen = []
        for _ in range(200):
            seen = [outcome(getattr(compiled, name), *args) for name, *args in CALLS]
        return seen

    assert run_threads(work) == [expected] * THREADS


def test_catalog_compiler_serializes_compiles():
    requests = [request(catalogs=[catalog(f"app/en{i}.ftl", "en", f"m{i} = x\n", layer=f"l{i}")])
                for i in range(THREADS)]
    alone = [json.loads(CatalogCompiler().compile(text).artifact_json())["revision"] for text in requests]
    compiler = CatalogCompiler()

    def work(index):
        revisions = []
        for round_ in range(20):
            text = requests[(index + round_) % THREADS]
            revisions.append((text, compiler.compile(text).revision))
            if round_ % 7 == 0:
                compiler.clear()
            json.loads(compiler.analyze_source("p.ftl", "a = b\n"))
        return revisions

    by_request = dict(zip(requests, alone))
    for revisions in run_threads(work):
        for text, revision in revisions:
            assert revision == by_request[text]


def test_text_catalog_shared_by_threads():
    text_catalog = TextCatalog("en", "a = A\nb =\n    .t = T\n", "o")

    def work(_):
        return [(text_catalog.format("a"), text_catalog.format("b", "t"), text_catalog.entries())
                for _ in range(200)][-1]

    assert run_threads(work) == [("A", "T", [("a", True, []), ("b", False, ["t"])])] * THREADS


def rss_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def test_memory_stays_flat():
    if "libasan" in os.environ.get("LD_PRELOAD", ""):
        pytest.skip("AddressSanitizer keeps freed memory in quarantine")
    compiler = CatalogCompiler()
    compiled = compiler.compile(request())
    good = request()
    bad = request(catalogs=[catalog("app/en.ftl", "en", "a = x\na = y\n")])

    def calls(n):
        for i in range(n):
            outcome(compiled.format, "en", "hello", '{"user":{"type":"str","value":"Ana"}}')
            outcome(compiled.resolve_rich_json, "en", "hello", "{}", "[]")
            if i % 20 == 0:
                outcome(compiler.compile, good if i % 40 else bad)
                outcome(compiler.compile, "{")

    calls(5000)
    before = rss_bytes()
    calls(50000)
    assert rss_bytes() - before < 4 * 1024 * 1024
