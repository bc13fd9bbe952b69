"""The localization API against fluent.runtime on a 10,000-message catalog.

Loading: `CatalogCompiler.compile` of an English source catalog and a
German translation (checks, compile and load of the result), cold and
warm (the compiler's cache reuses unchanged catalogs), side by side with
fluent.runtime parsing the same two sources into `FluentResource`s and
adding them to one `FluentBundle` each.

The output check line gives the revision and the SHA-256 of the artifact
JSON, for changes that must keep the output byte for byte.

Per call: `CompiledCatalog.format` of a message with one variable, of one
in the style of compiled output (three variables and a term) and of a plural
select, side by side with `FluentBundle.format_pattern`; each the best of a
few runs. fluent.runtime is a benchmark-only dependency; without it only our
numbers are printed.

Projects: the project of `catalog_project` (three locales with fallbacks,
selects, terms and attributes) at 10,000 and 40,000 messages per locale,
cold and warm compile side by side with fluent.syntax's parse of the same
sources (the goal: a cold compile at least 20x faster), and the peak memory
of a cold compile in a fresh process against the size of its sources (the
goal: at most 20x).
"""

import hashlib
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from catalog_project import project  # noqa: E402
from timing import best_time  # noqa: E402

from velto_core.i18n import CatalogCompiler, I18nCompileError  # noqa: E402

try:
    from fluent.runtime import FluentBundle, FluentResource
except ImportError:  # pragma: no cover - optional peer
    FluentBundle = FluentResource = None
try:
    from fluent.syntax import FluentParser
except ImportError:  # pragma: no cover - optional peer
    FluentParser = None

MESSAGES = 10_000
RUNS = 3
CALLS = 100_000
PROJECT_SIZES = (10_000, 40_000)

# Peak memory of one cold compile in a fresh process: the highest resident
# size during the compile (the kernel's mark, reset once the request is
# made) past the resident size before it.
PEAK_RUNNER = """
import sys
sys.path.insert(0, {bench!r})
from catalog_project import project
from velto_core.i18n import CatalogCompiler

def status_kb(field):
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith(field + ":"))

text, sources = project({messages})
size = sum(len(source.encode()) for source in sources)
del sources
with open("/proc/self/clear_refs", "w") as refs:
    refs.write("5")
before = status_kb("VmRSS")
compiled = CatalogCompiler().compile(text)
print(size, (status_kb("VmHWM") - before) * 1024)
"""


def sources():
    en, de = [], []
    for i in range(MESSAGES):
        kind = i % 4
        if kind == 0:
            en.append(f"# @param {{str}} $user\ngreeting-{i} = Hello, {{ $user }}! You have new mail.\n")
            de.append(f"greeting-{i} = Hallo, {{ $user }}! Sie haben neue Post.\n")
        elif kind == 1:
            en.append(f"# @param {{int}} $count\nitems-{i} = {{ $count ->\n    [one] One item in your cart\n"
                      f"   *[other] {{ NUMBER($count, profile: \"n\") }} items in your cart\n}}\n")
            de.append(f"items-{i} = {{ $count ->\n    [one] Ein Artikel im Warenkorb\n"
                      f"   *[other] {{ NUMBER($count, profile: \"n\") }} Artikel im Warenkorb\n}}\n")
        elif kind == 2:
            en.append(f"title-{i} = Order history\n    .tooltip = Your orders of the last year\n")
            de.append(f"title-{i} = Bestellverlauf\n    .tooltip = Ihre Bestellungen des letzten Jahres\n")
        else:
            en.append(f"footer-{i} = Terms of service and privacy policy for all customers\n")
            de.append(f"footer-{i} = Nutzungsbedingungen und Datenschutz für alle Kunden\n")
    # One message in the style of compiled output: three variables and a term.
    en.append("-brand = Velto\n# @param {str} $user\n# @param {str} $file\n# @param {str} $time\n"
              "shared-file = { $user } shared { $file } with you in { -brand } at { $time }.\n")
    de.append("-brand = Velto\n"
              "shared-file = { $user } hat { $file } in { -brand } um { $time } mit Ihnen geteilt.\n")
    return "".join(en), "".join(de)


def compile_request(en, de):
    def spec(path, locale, source):
        return {"path": path, "package": "shop", "layer": "base", "precedence": 0, "locale": locale,
                "source": source, "missing_param_type": "warning"}

    return json.dumps({
        "schema_version": 1, "active_locales": ["en", "de"], "fallbacks": {},
        "packages": [{"name": "shop", "source_locale": "en", "exports": []}],
        "catalogs": [spec("shop/en.ftl", "en", en), spec("shop/de.ftl", "de", de)],
        "formats": {"number": {"n": {}}},
    })


def per_call(fn):
    def run():
        for _ in range(CALLS):
            fn()

    return best_time(run, RUNS) / CALLS


def fluent_bundles(en, de):
    bundles = {}
    for locale, source in (("en", en), ("de", de)):
        bundle = FluentBundle([locale])
        bundle.add_resource(FluentResource(source))
        bundles[locale] = bundle
    return bundles


def side_by_side(label, ours, theirs, unit="µs", scale=1e6):
    line = f"{label:<34} ours {ours * scale:10.2f} {unit}"
    if theirs is not None:
        line += f"   fluent.runtime {theirs * scale:10.2f} {unit}   ratio {theirs / ours:6.1f}x"
    print(line)


def peak_compile_memory(messages):
    code = PEAK_RUNNER.format(bench=os.path.dirname(os.path.abspath(__file__)), messages=messages)
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    size, peak = (int(word) for word in out.stdout.split())
    return size, peak


def project_side_by_side(messages):
    text, catalog_sources = project(messages)
    size_mb = sum(len(source.encode()) for source in catalog_sources) / 1e6
    print(f"project: {messages} messages x 3 locales, {size_mb:.2f} MB of Fluent source")
    t_cold = best_time(lambda: CatalogCompiler().compile(text), RUNS)
    compiler = CatalogCompiler()
    compiler.compile(text)
    t_warm = best_time(lambda: compiler.compile(text), RUNS)
    t_parse = None
    if FluentParser:
        parser = FluentParser()
        t_parse = best_time(lambda: [parser.parse(source) for source in catalog_sources], 1)
    for label, ours in (("compile + load (cold cache)", t_cold), ("compile + load (warm cache)", t_warm)):
        line = f"  {label:<32} ours {ours * 1e3:10.1f} ms"
        if t_parse is not None:
            line += f"   fluent.syntax parse {t_parse * 1e3:10.1f} ms   ratio {t_parse / ours:6.1f}x"
        print(line)
    size, peak = peak_compile_memory(messages)
    print(f"  peak memory of a cold compile: {peak / 1e6:.0f} MB = {peak / size:.1f}x the sources")


def main():
    for messages in PROJECT_SIZES:
        project_side_by_side(messages)
    en, de = sources()
    text = compile_request(en, de)
    size_mb = (len(en.encode()) + len(de.encode())) / 1e6
    print(f"{MESSAGES} messages in en and de, {size_mb:.2f} MB of Fluent source")

    t_cold = best_time(lambda: CatalogCompiler().compile(text), RUNS)
    compiler = CatalogCompiler()
    compiled = compiler.compile(text)
    t_warm = best_time(lambda: compiler.compile(text), RUNS)
    t_fluent = best_time(lambda: fluent_bundles(en, de), RUNS) if FluentBundle else None
    side_by_side("compile + load (cold cache)", t_cold, t_fluent, "ms", 1e3)
    side_by_side("compile + load (warm cache)", t_warm, t_fluent, "ms", 1e3)

    # A change meant to keep the output is checked against the line printed before it.
    artifact = compiled.artifact_json()
    print(f"output check: revision {compiled.revision}, artifact SHA-256 "
          f"{hashlib.sha256(artifact.encode()).hexdigest()}")

    bundles = fluent_bundles(en, de) if FluentBundle else None
    cases = [
        ("format: one variable (de)", "de", "greeting-0", '{"user":{"type":"str","value":"Ana"}}',
         "greeting-0", {"user": "Ana"}),
        ("format: compiled style (de)", "de", "shared-file",
         ('{"user":{"type":"str","value":"Ana"},"file":{"type":"str","value":"report.pdf"},'
          '"time":{"type":"str","value":"10:30"}}'),
         "shared-file", {"user": "Ana", "file": "report.pdf", "time": "10:30"}),
        ("format: plural select (de)", "de", "items-1", '{"count":{"type":"int","value":"3"}}',
         "items-1", {"count": 3}),
    ]
    for label, locale, message, args_json, fluent_id, fluent_args in cases:
        try:
            compiled.format(locale, message, args_json)
        except I18nCompileError as error:
            print(f"{label}: {error.code}: {error}")
            continue
        ours = per_call(lambda: compiled.format(locale, message, args_json))
        theirs = None
        if bundles:
            bundle = bundles[locale]
            pattern = bundle.get_message(fluent_id).value
            theirs = per_call(lambda: bundle.format_pattern(pattern, fluent_args))
        side_by_side(label, ours, theirs)


if __name__ == "__main__":
    main()
