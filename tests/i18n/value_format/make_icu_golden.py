"""Writes icu_golden.tsv: the system ICU's own date, time, date-time and list
texts for every ICU locale, in the Gregorian calendar with Latin digits, and
its percent, currency, unit and relative-day texts in the locale's own
digits, and zone names (z, zzzz) of a few zones at a few instants with the
zone's own offset then, and Babel's texts for sixteen locales, which value_format's GoogleTest (icu_golden_test.cpp) compares ours
with. The numeric values are chosen so that ICU's double input, rounding
(half even) and dropped zeros do not matter.

PyICU builds from source against libicu-dev, so it is not part of the
normal set-up; run this only when the system ICU changes:

    .venv/bin/pip install PyICU   (Babel comes with requirements-dev.txt)
    .venv/bin/python tests/i18n/value_format/make_icu_golden.py

Differences we keep on purpose are not written (see the test for the list):
dates are chosen after 1582 because ICU's own calendars switch to Julian
before it; locales with other -u- keywords (en-US-u-va-posix) are left out
since the formatters read only ca, hc, nu. ICU has no long time without a
zone: the long time and date-time rows are ICU's long texts with the zone
field taken out, together with the brackets around it and the spaces or
comma that joined it to its neighbour.
"""

import datetime
import pathlib
import re
from decimal import Decimal

import babel
import babel.dates
import babel.lists
import babel.numbers
import babel.units
import icu

OUT = pathlib.Path(__file__).with_name("icu_golden.tsv")

DATE = (2024, 2, 29)
TIME = (13, 47, 59)
MIDNIGHT = (0, 5, 9)
STYLES = [("short", icu.DateFormat.kShort), ("medium", icu.DateFormat.kMedium), ("long", icu.DateFormat.kLong)]
LIST_TYPES = [("and", icu.UListFormatterType.AND), ("or", icu.UListFormatterType.OR)]
LIST_WIDTHS = [
    ("wide", icu.UListFormatterWidth.WIDE),
    ("short", icu.UListFormatterWidth.SHORT),
    ("narrow", icu.UListFormatterWidth.NARROW),
]
LIST_ITEMS = ["Ana", "Ian", "Udo", "Eva"]
ZONE_LOCALES = ["af", "ar", "bg", "bn", "ca", "cs", "da", "de", "de-CH", "el", "en", "en-AU", "en-GB", "en-IN",
                "es", "es-MX", "fa", "fi", "fr", "fr-CA", "he", "hi", "hu", "id", "it", "ja", "ko", "lt", "nl", "pl",
                "pt", "pt-PT", "ru", "sv", "th", "tr", "uk", "vi", "zh", "zh-Hant"]
ZONES = ["America/New_York", "Europe/Berlin", "Asia/Kolkata", "Australia/Lord_Howe", "Etc/UTC", "Etc/GMT+5",
         "Europe/Moscow", "America/Sao_Paulo"]
INSTANTS = [1719835200, 1704110400, 0]  # 2024-07-01T12Z, 2024-01-01T12Z, 1970-01-01T00Z
WIDTHS = {"long": icu.UNumberUnitWidth.FULL_NAME, "short": icu.UNumberUnitWidth.SHORT,
          "narrow": icu.UNumberUnitWidth.NARROW}
# Long and narrow texts that many locales leave to their short table.
UNITS = [("long", "meter", "2"), ("short", "kilometer-per-hour", "1.5"), ("narrow", "byte", "1"),
         ("narrow", "kilometer-per-hour", "2"), ("narrow", "month", "2"), ("long", "mile-per-gallon", "2"),
         ("long", "kilowatt-hour", "1")]
BABEL_LOCALES = ["en", "de", "fr", "es", "it", "ja", "ru", "pt", "nl", "sv", "pl", "tr", "zh", "ko", "ar", "hi"]


def babel_rows(tag):
    """Babel's texts for the same cases (its CLDR release is not ICU's: the
    test lists the rows where they differ)."""
    loc = tag.replace("-", "_")
    date, time = datetime.date(*DATE), datetime.time(*TIME)
    rows = []
    for name in ("short", "medium", "long"):
        rows.append(("date", name, babel.dates.format_date(date, name, locale=loc)))
    for name in ("short", "medium"):
        rows.append(("time", name, babel.dates.format_time(time, name, locale=loc)))
        moment = datetime.datetime.combine(date, time)
        rows.append(("datetime", name, babel.dates.format_datetime(moment, name, locale=loc)))
    for kind, style in (("and", "standard"), ("or", "or")):
        for width, suffix in (("wide", ""), ("short", "-short"), ("narrow", "-narrow")):
            try:
                text = babel.lists.format_list(LIST_ITEMS, style=style + suffix, locale=loc)
            except KeyError:  # Babel does not inherit missing list patterns
                continue
            rows.append(("list", f"{kind}-{width}-4", text))
    rows.append(("percent", "-0.125", babel.numbers.format_percent(Decimal("-0.125"), locale=loc,
                                                                   decimal_quantization=False)))
    rows.append(("currency", "USD 1234.5", babel.numbers.format_currency(Decimal("1234.5"), "USD", locale=loc)))
    rows.append(("unit", "long meter 2", babel.units.format_unit(2, "length-meter", length="long", locale=loc)))
    rows.append(("relative", "3", babel.dates.format_timedelta(datetime.timedelta(days=3), add_direction=True,
                                                              locale=loc)))
    return [("babel-" + kind, tag, case, text) for kind, case, text in rows]


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def seconds(y, m, d, h=0, mi=0, s=0):
    cal = icu.GregorianCalendar(icu.TimeZone.getGMT())
    cal.clear()
    cal.set(y, m - 1, d, h, mi, s)
    return cal.getTime()


def sign_display(value):
    return icu.UNumberSignDisplay.ALWAYS if value.startswith("+") else icu.UNumberSignDisplay.AUTO


def formatter(made):
    made.setTimeZone(icu.TimeZone.getGMT())
    return made


# What joins a zone name to the rest of a long time: brackets around it, and
# spaces or a comma between it and its neighbour.
OPENING = re.compile(r"[(\[\uff08\uff3b][ \u00a0\u202f]*$")
CLOSING = re.compile(r"^[ \u00a0\u202f]*[)\]\uff09\uff3d]")
JOINT = " \u00a0\u202f\u200e\u200f,\u060c"
ZONE_FIELDS = [icu.UDateFormatField.TIMEZONE, icu.UDateFormatField.TIMEZONE_GENERIC,
               icu.UDateFormatField.TIMEZONE_ISO, icu.UDateFormatField.TIMEZONE_ISO_LOCAL,
               icu.UDateFormatField.TIMEZONE_LOCALIZED_GMT_OFFSET, icu.UDateFormatField.TIMEZONE_RFC,
               icu.UDateFormatField.TIMEZONE_SPECIAL]


def without_zone(made, instant):
    """The formatted text with its zone field and what joined it removed:
    the brackets around it, then the joint before it, or after it when
    nothing joins it before."""
    for field in ZONE_FIELDS:
        position = icu.FieldPosition(field)
        text = made.format(instant, position)
        start, end = position.getBeginIndex(), position.getEndIndex()
        if start != end:
            break
    else:
        return text
    units = text.encode("utf-16-le")  # ICU's positions count UTF-16 units
    before, after = units[:2 * start].decode("utf-16-le"), units[2 * end:].decode("utf-16-le")
    if OPENING.search(before) and CLOSING.match(after):
        before, after = OPENING.sub("", before), CLOSING.sub("", after)
    if before and before[-1] in JOINT:
        return before.rstrip(JOINT) + after
    return before + after.lstrip(JOINT)


def main():
    lines = []
    for loc in icu.Locale.getAvailableLocales():
        tag = icu.Locale(loc).toLanguageTag()
        if "-u-" in tag or "-x-" in tag:
            continue
        l = icu.Locale(loc + "@calendar=gregorian;numbers=latn")
        for name, style in STYLES:
            f = formatter(icu.DateFormat.createDateInstance(style, l))
            lines.append(("date", tag, name, f.format(seconds(*DATE))))
            f = formatter(icu.DateFormat.createTimeInstance(style, l))
            lines.append(("time", tag, name, without_zone(f, seconds(1970, 1, 1, *TIME))))
            f = formatter(icu.DateFormat.createDateTimeInstance(style, style, l))
            lines.append(("datetime", tag, name, without_zone(f, seconds(*DATE, *TIME))))
        f = formatter(icu.DateFormat.createTimeInstance(icu.DateFormat.kShort, l))
        lines.append(("midnight", tag, "short", f.format(seconds(1970, 1, 1, *MIDNIGHT))))
        nf = icu.NumberFormatter.withLocale(icu.Locale(loc))
        # A typed "+" is shown as ICU shows every sign when told to.
        for value in ("-0.125", "+0.125"):
            percent = nf.unit(icu.NoUnit.percent()).precision(icu.Precision.unlimited()).sign(sign_display(value))
            lines.append(("percent", tag, value, percent.formatDouble(float(value) * 100)))
        for code, value in (("USD", "1234.5"), ("JPY", "-1234.6"), ("USD", "+1234.5"), ("JPY", "+0.4")):
            money = nf.unit(icu.CurrencyUnit(code)).sign(sign_display(value))
            lines.append(("currency", tag, f"{code} {value}", money.formatDouble(float(value))))
        for width, unit, value in UNITS:
            text = nf.unit(icu.MeasureUnit.forIdentifier(unit)).unitWidth(WIDTHS[width]).formatDouble(float(value))
            lines.append(("unit", tag, f"{width} {unit} {value}", text))
        rel = icu.RelativeDateTimeFormatter(icu.Locale(loc))
        for value in ("3", "-1"):
            lines.append(("relative", tag, value, rel.formatNumeric(float(value), icu.URelativeDateTimeUnit.DAY)))
        for kind, ltype in LIST_TYPES:
            for width, lwidth in LIST_WIDTHS:
                f = icu.ListFormatter.createInstance(icu.Locale(loc), ltype, lwidth)
                for count in (2, 4) if width == "wide" else (4,):
                    lines.append(("list", tag, f"{kind}-{width}-{count}", f.format(LIST_ITEMS[:count])))
    for tag in ZONE_LOCALES:
        l = icu.Locale.forLanguageTag(tag)
        for zone in ZONES:
            tz = icu.TimeZone.createTimeZone(zone)
            for instant in INSTANTS:
                raw, dst = tz.getOffset(float(instant), False)
                for pattern in ("z", "zzzz"):
                    f = icu.SimpleDateFormat(pattern, l)
                    f.setTimeZone(tz)
                    case = f"{zone} {instant} {(raw + dst) // 1000} {pattern}"
                    lines.append(("zone", tag, case, f.format(float(instant))))
    for tag in BABEL_LOCALES:
        lines.extend(babel_rows(tag))
    with OUT.open("w", encoding="utf-8", newline="\n") as out:
        out.write(f"# ICU {icu.ICU_VERSION}, Babel {babel.__version__}: kind, locale, case, text (tab-separated; \\\\ \\t \\n escaped).\n")
        out.write("# Dates 2024-02-29, times 13:47:59 (midnight: 00:05:09), lists of Ana, Ian, Udo, Eva;\n")
        out.write("# dates and times in the Gregorian calendar with Latin digits (-u-ca-gregory-nu-latn).\n")
        for row in lines:
            out.write("\t".join(escape(x) for x in row) + "\n")


if __name__ == "__main__":
    main()
