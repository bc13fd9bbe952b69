/*
 * Builds one JSON document for a locale from the input symbols of the registry's number and
 * percent profiles. The two profile objects are first written to writers of their own. Their
 * finished text is then pasted into a hashed array, which gives the revision, and into the
 * document itself, so both hold the same bytes. The first profile that fails ends the build with
 * its error, and no partial document is returned.
 */
#include "i18n/artifact/browser_parser_artifact.h"

#include "crypto/sha256.h"
#include "i18n/number/format_errors.h"
#include "i18n/number/number_format.h"
#include "i18n/registry/registry_json.h"

namespace velto::i18n {

// Members go out in ascending name order, with the notation field in its place between the minus
// and plus affixes. These bytes feed the revision, so moving a member changes the revision of
// unchanged data.
void write_browser_number_parser(json::Writer& out, const number::NumberInputSymbols& symbols,
                                 NumberNotation notation) {
  out.begin_object();
  out.plain_key("decimal");
  out.string(symbols.decimal);
  out.plain_key("digits");
  out.begin_array();
  for (const std::string& digit : symbols.digits) out.string(digit);
  out.end_array();
  out.plain_key("grouping");
  out.string(symbols.grouping);
  out.plain_key("minus_prefix");
  out.string(symbols.minus_prefix);
  out.plain_key("minus_suffix");
  out.string(symbols.minus_suffix);
  serialize_notation_field(out, notation);
  out.plain_key("plus_prefix");
  out.string(symbols.plus_prefix);
  out.plain_key("plus_suffix");
  out.string(symbols.plus_suffix);
  out.plain_key("primary_group");
  out.u64(symbols.primary_group);
  out.plain_key("secondary_group");
  out.u64(symbols.secondary_group);
  out.end_object();
}

I18nResult<std::string> build_browser_parser_artifact(const FormatRegistrySpec& registry,
                                                      std::string_view formats_revision, std::string_view locale) {
  I18nResult<locale::LocaleId> parsed = number::parse_format_locale(locale);
  if (!parsed) return std::move(parsed.error());

  // Every number profile before any percent profile, each in name order.
  json::Writer numbers;
  numbers.begin_object();
  for (const auto& [name, profile] : registry.number) {
    I18nResult<number::NumberInputSymbols> symbols = number::build_number_formatter(parsed.value(), name);
    if (!symbols) return std::move(symbols.error());
    numbers.key(name);
    write_browser_number_parser(numbers, symbols.value(), profile.input.notation);
  }
  numbers.end_object();

  json::Writer percents;
  percents.begin_object();
  for (const auto& [name, profile] : registry.percent) {
    I18nResult<parse::PercentInputParser> parser = parse::build_percent_parser(parsed.value(), name);
    if (!parser) return std::move(parser.error());
    percents.key(name);
    percents.begin_object();
    serialize_affix_field(percents, profile.input.affix);
    percents.plain_key("numbers");
    // The notation is fixed here, not read from the profile, so this nested object has the same
    // members as a number profile's.
    write_browser_number_parser(percents, parser.value().numbers, NumberNotation::Decimal);
    percents.plain_key("patterns");
    percents.begin_array();
    for (const parse::PercentPattern& pattern : parser.value().patterns) {
      percents.begin_object();
      percents.plain_key("negative");
      percents.boolean(pattern.negative);
      percents.plain_key("prefix");
      percents.string(pattern.prefix);
      percents.plain_key("suffix");
      percents.string(pattern.suffix);
      percents.end_object();
    }
    percents.end_array();
    percents.end_object();
  }
  percents.end_object();

  // The revision cannot cover itself, so it is taken over this array of the other inputs. The
  // leading 1 equals the schema_version written below. The locale goes in as the caller spelled
  // it, not as parsed, so two spellings of one locale give two revisions.
  json::Writer input;
  input.begin_array();
  input.u64(1);
  input.string(locale);
  input.string(formats_revision);
  input.raw(numbers.text());
  input.raw(percents.text());
  input.end_array();
  const std::string revision = crypto::sha256_hex(input.text());

  json::Writer out(input.text().size() + 128);
  out.begin_object();
  out.plain_key("formats_revision");
  out.string(formats_revision);
  out.plain_key("locale");
  out.string(locale);
  out.plain_key("number");
  out.raw(numbers.text());
  out.plain_key("percent");
  out.raw(percents.text());
  out.plain_key("revision");
  out.string(revision);
  out.plain_key("schema_version");
  out.u64(1);
  out.end_object();
  return out.take();
}

}  // namespace velto::i18n
