"""canonicalize_locale over every locale the system's ICU knows.

Side by side with `babel.Locale.parse` (when Babel is installed) on the same
list of BCP 47 tags. The list is read from the ICU library through ctypes so
that both sides see identical input.
"""

import ctypes
import ctypes.util

from timing import best_time

from velto_core import i18n

RUNS = 7
REPEAT = 20  # passes over the list per run


def icu_locale_tags():
    path = ctypes.util.find_library("icuuc")
    if path is None:
        raise SystemExit("ICU's common library was not found")
    lib = ctypes.CDLL(path)
    suffix = next(
        (s for s in [""] + [f"_{v}" for v in range(99, 49, -1)] if hasattr(lib, "uloc_countAvailable" + s)),
        None,
    )
    if suffix is None:
        raise SystemExit("uloc_countAvailable not found in " + path)
    count = getattr(lib, "uloc_countAvailable" + suffix)
    get = getattr(lib, "uloc_getAvailable" + suffix)
    get.restype = ctypes.c_char_p
    to_tag = getattr(lib, "uloc_toLanguageTag" + suffix)
    tags = []
    for i in range(count()):
        buf = ctypes.create_string_buffer(256)
        err = ctypes.c_int(0)
        n = to_tag(get(i), buf, 256, 1, ctypes.byref(err))
        if err.value <= 0 and n > 0:
            tags.append(buf.value.decode("ascii"))
    return tags


def over_all_tags(fn, tags):
    def run():
        for _ in range(REPEAT):
            for tag in tags:
                fn(tag)

    return run


def main():
    tags = icu_locale_tags()
    calls = len(tags) * REPEAT
    ours = best_time(over_all_tags(i18n.canonicalize_locale, tags), RUNS)
    print(f"locales: {len(tags)}, calls per run: {calls}")
    print(f"canonicalize_locale: {ours * 1e3:8.1f} ms  ({ours / calls * 1e6:.2f} us/call)")
    try:
        import babel
    except ImportError:
        print("babel.Locale.parse: skipped (Babel is not installed)")
        return

    def babel_parse(tag):
        try:
            babel.Locale.parse(tag, sep="-")
        except (ValueError, babel.UnknownLocaleError):
            pass

    theirs = best_time(over_all_tags(babel_parse, tags), RUNS)
    print(f"babel.Locale.parse:  {theirs * 1e3:8.1f} ms  ({theirs / calls * 1e6:.2f} us/call)")
    print(f"ratio: {theirs / ours:.1f}x faster")


if __name__ == "__main__":
    main()
