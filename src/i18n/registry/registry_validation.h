#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crypto/sha256.h"
#include "i18n/error/i18n_error.h"
#include "i18n/registry/format_registry.h"

namespace velto::i18n {

// A registry that passed validation, with its revision: 64 lowercase hex
// digits of the SHA-256 of its compact JSON text.
struct ValidatedRegistry {
  FormatRegistrySpec registry;
  std::string revision;
};

// Names first (kind order, then name order), then date and date-time year
// starts, then the revision. The registry is dropped on error.
I18nResult<ValidatedRegistry> validate_format_registry(FormatRegistrySpec registry);

// True for a non-empty name of ASCII letters, digits, '-' and '_' only.
bool is_valid_profile_name(std::string_view name);

// I18N_FORMAT_PROFILE_NAME for the first invalid name of one kind's map.
std::optional<I18nError> check_profile_name(std::string_view kind, std::string_view name);
template <class Profile>
std::optional<I18nError> check_profile_names(std::string_view kind, const ProfileMap<Profile>& map) {
  for (const auto& entry : map) {
    if (auto error = check_profile_name(kind, entry.first)) return error;
  }
  return std::nullopt;
}

crypto::Sha256Digest format_registry_digest(std::string text);

// I18N_FORMAT_PROFILE_JSON with the writer's message.
I18nError format_registry_json_error(std::string message);

}  // namespace velto::i18n
