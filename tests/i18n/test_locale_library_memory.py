"""The locale library running out of memory: the first call of a process
that formats or reads a value, with any one of the library's allocations
failing, ends in MemoryError or in its right text (never a signal, another
error or a wrong text), and the same call gives the right text once memory
is back (nothing made while memory ran out is kept). The failures are made
on purpose through a hook that the module adds only for tests."""

import importlib.util
import json
import os
import pathlib
import subprocess
import sys
import textwrap
from concurrent.futures import ThreadPoolExecutor

import pytest

import velto_core.i18n

_spec = importlib.util.spec_from_file_location("memory_limit", pathlib.Path(__file__).parents[1] / "memory_limit.py")
memory_limit = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(memory_limit)

SETUP = textwrap.dedent("""
    import json, os, sys
    import velto_core
    from velto_core import i18n

    SOURCE = ("files = { $n ->\\n    [zero] no files\\n    [one] one file\\n    [two] two files\\n"
              "    [few] a few files\\n    [many] many files\\n   *[other] files\\n}\\n")
    LOCALES = ["cy", "ar"]
    c = i18n.CatalogCompiler().compile(json.dumps({
        "schema_version": 1, "active_locales": LOCALES, "fallbacks": {},
        "packages": [{"name": "app", "source_locale": "cy", "exports": []}],
        "catalogs": [{"path": f"app/{locale}.ftl", "package": "app", "layer": "base", "precedence": 0,
                      "locale": locale, "missing_param_type": "warning",
                      "source": ("# @param {Decimal} $n\\n" if locale == "cy" else "") + SOURCE}
                     for locale in LOCALES],
        "formats": {
            "number": {"n": {}}, "percent": {"p": {"input": {"affix": "required"}}}, "currency": {"c": {}},
            "date": {"dl": {"length": "long"}, "ds": {"length": "short", "input": {"mode": "strict_text"}}},
            "time": {"tl": {"length": "long", "input": {"mode": "segments"}}},
            "datetime": {"xl": {"length": "long", "time_zone_name": "long", "input": {"mode": "segments"}}},
            "relative_time": {"r": {"unit": "day"}},
            "list": {"and": {"kind": "and", "length": "wide"}, "or": ["or", "short"]},
            "unit": {"u": {"width": "short"}}}}))

    def decimal(text):
        return json.dumps({"n": {"type": "decimal", "value": text}})

    CALLS = {
        "list ar-EG": lambda: c.format_list("ar-EG", "and", ["a", "b", "c"]),
        "list zh-Hant-TW": lambda: c.format_list("zh-Hant-TW", "or", ["a", "b", "c"]),
        "date buddhist": lambda: c.format_date("th-TH-u-ca-buddhist", "dl", 2024, 2, 29),
        "time fa-IR": lambda: c.format_time("fa-IR", "tl", 13, 5, 9, 0),
        "datetime with zone": lambda: c.format_datetime("en", "xl", 2024, 2, 29, 13, 5, 9, 0,
                                                        "America/New_York", -18000, 1709229909),
        "parse date": lambda: c.parse_date_json("de", "ds", "29.02.2024"),
        "unit cy": lambda: c.format_unit("cy", "u", "2.0000000000", "meter"),
        "relative time cy": lambda: c.format_relative_time("cy", "r", "2", "day"),
        "percent bn": lambda: c.format_percent("bn", "p", "0.5"),
        "currency ja": lambda: c.format_currency("ja", "c", "3.5", "EUR"),
        "number deva": lambda: c.format_number("hi-u-nu-deva", "n", "12345.5"),
        "plural in message cy": lambda: c.format("cy", "files", decimal("2.0")),
        "plural in message ar": lambda: c.format("ar", "files", decimal("3.0")),
    }

    def outcome(call):
        try:
            return call()
        except MemoryError:
            return "MemoryError"
        except BaseException as error:
            return f"{type(error).__name__}: {error}"
""")

EXPECTED = {
    "list ar-EG": "a \u0648b \u0648c",
    "list zh-Hant-TW": "a\u3001b\u6216c",
    "date buddhist": "29 \u0e01\u0e38\u0e21\u0e20\u0e32\u0e1e\u0e31\u0e19\u0e18\u0e4c 2567",
    "time fa-IR": "\u06f1\u06f3:\u06f0\u06f5:\u06f0\u06f9",
    "datetime with zone": "February 29, 2024 at 1:05:09\u202fPM Eastern Standard Time",
    "parse date": '{"state":"valid","value":{"year":2024,"month":2,"day":29},"error":null}',
    "unit cy": "2.0000000000 m",
    "relative time cy": "ymhen deuddydd",
    "percent bn": "\u09eb\u09e6%",
    "currency ja": "\u20ac3.50",
    "number deva": "\u0967\u0968,\u0969\u096a\u096b.\u096b",
    "plural in message cy": "two files",
    "plural in message ar": "a few files",
}

# Each run is a fresh copy of the process (fork), so that every call is the
# first of its kind; the n-th of the library's allocations fails, for every
# n up to the first that the call does not reach.
SWEEP = SETUP + textwrap.dedent("""
    def run(name, n):
        read, write = os.pipe()
        pid = os.fork()
        if pid == 0:
            os.close(read)
            if n is not None:
                i18n._fail_icu_allocations(n, 1)
            first = outcome(CALLS[name])
            reached = i18n._fail_icu_allocations(0, 0) == (0, 0)
            again = outcome(CALLS[name])
            os.write(write, json.dumps([first, again, reached]).encode())
            os._exit(0)
        os.close(write)
        with os.fdopen(read, "rb") as pipe:
            data = pipe.read()
        _, status = os.waitpid(pid, 0)
        if os.WIFSIGNALED(status):
            return [f"signal {os.WTERMSIG(status)}", None, True]
        return json.loads(data)

    report = {}
    for name in sys.argv[1:]:
        runs = [run(name, None)]
        n = 0
        while runs[-1][2] and n < 2000:
            runs.append(run(name, n))
            n += 1
        report[name] = runs
    print(json.dumps(report))
""")


def run_child(code, *args):
    env = dict(os.environ, VELTO_CORE_TEST_HOOKS="1")
    done = subprocess.run([sys.executable, "-c", code, *args], capture_output=True, text=True, env=env, timeout=600)
    assert done.returncode == 0, done.stderr[-2000:]
    return json.loads(done.stdout.strip().splitlines()[-1])


@pytest.mark.skipif(not hasattr(os, "fork"), reason="each run is a forked copy of the process")
def test_every_failed_allocation_of_a_first_call_ends_in_memory_error_or_the_right_text():
    names = list(EXPECTED)
    groups = [names[i::4] for i in range(4)]
    with ThreadPoolExecutor(max_workers=2) as pool:
        reports = list(pool.map(lambda group: run_child(SWEEP, *group), groups))
    report = {name: runs for part in reports for name, runs in part.items()}
    for name, text in EXPECTED.items():
        clean, *failing = report[name]
        assert clean[:2] == [text, text], name
        assert failing, name
        memory_errors = 0
        for n, (first, again, _) in enumerate(failing):
            assert first in ("MemoryError", text), (name, n, first)
            assert again == text, (name, n, again)
            memory_errors += first == "MemoryError"
        # The call made the library allocate, and a failure was not passed over.
        assert memory_errors > 0, name


# As found: a thread takes every byte under an address-space limit, gives
# back a few dozen small blocks, and makes the process's first call.
EXHAUSTED = SETUP + textwrap.dedent("""
    import resource
    name, freed = sys.argv[1], int(sys.argv[2])
    used = int(open("/proc/self/statm").read().split()[0]) * os.sysconf("SC_PAGE_SIZE")
    limit = used + (64 << 20)
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    hog = []
    for size in (1 << 20, 1 << 16, 1 << 12, 1 << 8, 32):
        try:
            while True:
                hog.append(bytearray(size))
        except MemoryError:
            pass
    del hog[len(hog) - freed:]
    first = outcome(CALLS[name])
    del hog
    print(json.dumps([first, outcome(CALLS[name])]))
""")


@memory_limit.on_linux
@memory_limit.without_sanitizer
def test_first_call_with_the_address_space_taken_ends_in_memory_error_or_the_right_text():
    runs = [(name, freed) for name in ("list ar-EG", "list zh-Hant-TW", "date buddhist", "time fa-IR", "unit cy")
            for freed in (0, 24, 48)]
    with ThreadPoolExecutor(max_workers=3) as pool:
        outcomes = list(pool.map(lambda run: run_child(EXHAUSTED, run[0], str(run[1])), runs))
    for (name, freed), (first, again) in zip(runs, outcomes):
        assert first in ("MemoryError", EXPECTED[name]), (name, freed, first)
        assert again == EXPECTED[name], (name, freed, again)


def test_the_failure_hook_exists_only_for_tests():
    if os.environ.get("VELTO_CORE_TEST_HOOKS"):
        pytest.skip("this run asked for the test hooks")
    assert not hasattr(velto_core.i18n, "_fail_icu_allocations")
    assert "_fail_icu_allocations" not in velto_core.i18n.__all__
