/*
 * Decides whether a format registry is accepted and gives an accepted one its revision. The entry
 * point runs name checks over the nine kinds, then year checks over two of them, and the first
 * failure becomes the returned error. Only a registry that passes is written as JSON and hashed,
 * so the revision depends on the writer's exact output.
 */
#include "i18n/registry/registry_validation.h"

#include "i18n/registry/registry_json.h"
#include "json/quoted_form.h"

namespace velto::i18n {
namespace {

template <class Profile>
std::optional<I18nError> check_year_starts(std::string_view kind, const ProfileMap<Profile>& map) {
  for (const auto& [name, profile] : map) {
    // Both levels are optional and count as valid when absent; input has to be tested before it is
    // dereferenced.
    if (!profile.input || !profile.input->two_digit_year_start) continue;
    const std::int32_t year = *profile.input->two_digit_year_start;
    // Both ends are allowed: 1 and 9900 pass, 0 and 9901 are errors.
    if (year >= 1 && year <= 9900) continue;
    std::string message(kind);
    message += " format profile ";
    json::append_quoted_excerpt(message, name);
    message += " has two_digit_year_start outside 1 through 9900";
    return I18nError::make(I18nErrorCode::FormatProfile, std::move(message));
  }
  return std::nullopt;
}

}  // namespace

bool is_valid_profile_name(std::string_view name) {
  // The loop below would accept an empty name, since it finds no bad character in it.
  if (name.empty()) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::optional<I18nError> check_profile_name(std::string_view kind, std::string_view name) {
  if (is_valid_profile_name(name)) return std::nullopt;
  std::string message(kind);
  message += " format profile name ";
  json::append_quoted_excerpt(message, name);
  message += " must use only ASCII letters, digits, '-' and '_'";
  return I18nError::make(I18nErrorCode::FormatProfileName, std::move(message));
}

crypto::Sha256Digest format_registry_digest(std::string text) { return crypto::sha256(text); }

I18nError format_registry_json_error(std::string message) {
  return I18nError::make(I18nErrorCode::FormatProfileJson, std::move(message));
}

I18nResult<ValidatedRegistry> validate_format_registry(FormatRegistrySpec registry) {
  std::optional<I18nError> error;
  // Each check runs only while error is empty, so the first failure is kept and the later checks
  // are skipped.
  if (!error) error = check_profile_names("number", registry.number);
  if (!error) error = check_profile_names("percent", registry.percent);
  if (!error) error = check_profile_names("currency", registry.currency);
  if (!error) error = check_profile_names("date", registry.date);
  if (!error) error = check_profile_names("time", registry.time);
  if (!error) error = check_profile_names("datetime", registry.datetime);
  if (!error) error = check_profile_names("relative_time", registry.relative_time);
  if (!error) error = check_profile_names("list", registry.list);
  if (!error) error = check_profile_names("unit", registry.unit);
  if (!error) error = check_year_starts("date", registry.date);
  if (!error) error = check_year_starts("datetime", registry.datetime);
  if (error) return std::move(*error);
  // Writing into memory cannot fail, so format_registry_json_error has no
  // caller here.
  std::string revision = crypto::hex_lower(format_registry_digest(write_format_registry_json(registry)));
  // The move has to come after the revision is computed, because the writer reads registry.
  return ValidatedRegistry{std::move(registry), std::move(revision)};
}

}  // namespace velto::i18n
