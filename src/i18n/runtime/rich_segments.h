#pragma once
// Rich messages: the formatted text cut at its Slot markers into text and
// Slot segments, and the two resolve documents.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/error/i18n_error.h"
#include "i18n/runtime/message_resolution.h"

namespace velto::i18n::runtime {

struct RichSegment {
  enum class Kind : unsigned char { text, slot } kind = Kind::text;
  std::string content;  // the text (never empty), or the Slot name
  bool operator==(const RichSegment&) const = default;
};

// Slot name to its marker.
using MarkerMap = std::map<std::string, std::string, std::less<>>;

// Splits the text at the markers in one scan (every marker starts with the
// marker prefix, so only those places are compared). Every Slot must occur:
// I18N_REQUIRED_SLOT_MISSING names the smallest missing one.
I18nResult<std::vector<RichSegment>> check_required_slots(std::string_view text, const MarkerMap& markers);

// {"segments":[…],"requested_locale":…,…,"used_fallback":…}
std::string write_rich_resolution(const std::vector<RichSegment>& segments, const MessageResolution& resolution);

// {"text":…,"requested_locale":…,…,"used_fallback":…}
std::string write_resolution_json(const MessageResolution& resolution);

}  // namespace velto::i18n::runtime
