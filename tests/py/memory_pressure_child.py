"""One call of a velto_core entry point under an address-space limit, in a
process of its own: prints how the call ended, "result" or "MemoryError".
Any other ending (a signal, an abort, another exception) is what the tests
look for.

Usage: memory_pressure_child.py ENTRY WAY ROOM_MIB

The limit is the process's size once the call is prepared, plus ROOM_MIB.

WAY is where and when the call runs:
- main: on the main thread, once the limit is set;
- thread: on a Python thread that has never called the module, started
  once the limit is set (so that it has no heap arena of its own);
- busy: on the main thread while another Python thread allocates;
- exhausted: on a Python thread that has never called the module, once it
  has taken every byte the limit leaves (run with PYTHONMALLOC=malloc, so
  that Python's small objects come from the same heap).
"""

import json
import resource
import sys
import threading

from velto_core.html_transform import transform_html
from velto_core.i18n import CatalogCompiler, TextCatalog
from velto_core.safe_eval import safe_eval
from velto_core.template_formatter import format_template
from velto_core.template_parser import compile_template, parse_template


def sections(count):
    rows = "".join(f'<section c-if="a{i}">\n<p c-for="x in xs if x">{{{{ x{i} + 1 }}}}</p>\n</section>\n' for i in range(count))
    return "<div>\n" + rows + "</div>\n"


def deep(levels):
    return "<div>" * levels + "x" + "</div>" * levels


def catalog_request(messages):
    locales = ["en", "de", "fr", "es"]

    def source(locale):
        return "".join(
            ("# @param {int} $n\n" if locale == "en" else "")
            + f"m{i} = {{ $n ->\n    [one] one {locale} {i}\n"
            f'   *[other] {{ NUMBER($n, profile: "plain") }} {locale} {i}\n}}\n'
            for i in range(messages)
        )

    return json.dumps(
        {
            "schema_version": 1,
            "active_locales": locales,
            "fallbacks": {locale: ["en"] for locale in locales if locale != "en"},
            "packages": [{"name": "app", "source_locale": "en", "exports": []}],
            "catalogs": [
                {
                    "path": f"app/{locale}.ftl",
                    "package": "app",
                    "layer": "base",
                    "precedence": 0,
                    "locale": locale,
                    "source": source(locale),
                    "missing_param_type": "warning",
                }
                for locale in locales
            ],
            "formats": {"number": {"plain": {}}, "list": {"and": ["and", "wide"]}},
        }
    )


def prepare(entry):
    """The call, with everything it takes made before the limit."""
    if entry == "parse":
        page = sections(2000)
        return lambda: parse_template(page)
    if entry == "compile":
        tree = parse_template(sections(2000))
        return lambda: compile_template(tree)
    if entry == "format":
        page = sections(2000)
        return lambda: format_template(page)
    if entry.startswith("deep_"):
        page = deep(900)
        tree = parse_template(page)
        return {
            "deep_parse": lambda: parse_template(page),
            "deep_compile": lambda: compile_template(tree),
            "deep_format": lambda: format_template(page),
        }[entry]
    if entry == "catalog":
        request = catalog_request(300)
        return lambda: CatalogCompiler().compile(request)
    if entry in ("number", "list", "message"):
        compiled = CatalogCompiler().compile(catalog_request(3))
        return {
            "number": lambda: compiled.format_number("de", "plain", "1234.5"),
            "list": lambda: compiled.format_list("fr", "and", ["a", "b", "c"]),
            "message": lambda: compiled.format("en", "m1", '{"n": {"type": "int", "value": "2"}}'),
        }[entry]
    if entry == "text_catalog":
        return lambda: TextCatalog("en", "hello = Hello!\nbye = Bye!\n", "app/en.ftl").format("hello")
    if entry == "safe_eval":
        return lambda: safe_eval("user.name.upper() + f'{price:.2f}'")
    if entry == "transform_html":
        html = "<div><p>x</p></div>" * 200
        return lambda: transform_html(html, ["data-root"], ["data-a"])
    raise SystemExit(f"unknown entry {entry}")


def size_now():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) << 10
    raise SystemExit("no VmSize")


def outcome_of(work, slot):
    try:
        work()
        slot[0] = "result"
    except MemoryError:
        slot[0] = "MemoryError"


# Made before the limit: taking memory must not itself need any (a new int
# or list slot would).
KEPT = [None] * 400_000
SLOTS = list(range(len(KEPT)))
SIZES = [1 << k for k in range(26, 2, -1)]


def take_everything():
    """Every block the limit leaves, from large to the smallest."""
    slots = iter(SLOTS)
    for size in SIZES:
        for at in slots:
            # Python itself, short of memory, may report the failure as a
            # SystemError.
            try:
                KEPT[at] = bytearray(size)
            except BaseException:
                break


def call_exhausted(work, slot):
    # Taken on the calling thread: its own heap arena, made before the
    # limit, goes first, then the process's.
    try:
        take_everything()
    except BaseException:
        pass
    outcome_of(work, slot)
    KEPT.clear()


def allocate_until(go, stop):
    go.wait()
    churn = []
    while not stop.is_set():
        try:
            churn.append(bytearray(1 << 16))
            if len(churn) > 256:
                churn.clear()
        except MemoryError:
            churn.clear()


def main():
    entry, way, room_mib = sys.argv[1], sys.argv[2], int(sys.argv[3])
    work = prepare(entry)
    slot = ["no outcome"]
    go = threading.Event()
    stop = threading.Event()
    # A small stack, so that a thread started under the limit fits.
    threading.stack_size(1 << 20)
    if way == "exhausted":
        thread = threading.Thread(target=lambda: (go.wait(), call_exhausted(work, slot)))
    elif way == "busy":
        thread = threading.Thread(target=allocate_until, args=(go, stop))
    else:
        thread = None
    if thread:
        thread.start()
    limit = size_now() + (room_mib << 20)
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    if way == "main":
        outcome_of(work, slot)
    elif way == "busy":
        go.set()
        outcome_of(work, slot)
        stop.set()
        thread.join()
    elif way == "thread":
        thread = threading.Thread(target=outcome_of, args=(work, slot))
        try:
            thread.start()
        except RuntimeError:
            slot[0] = "no thread"
        else:
            thread.join()
    elif way == "exhausted":
        go.set()
        thread.join()
    print(slot[0])


main()
