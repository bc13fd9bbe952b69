#pragma once
// Slot markers: "__VELTO_SLOT_" + 32 random hex digits + "_" + SHA-256 of
// the Slot name + "__", 112 bytes that stand for one Slot during one call.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "i18n/error/i18n_error.h"

namespace velto::i18n::runtime {

inline constexpr std::size_t kSlotMarkerSize = 112;

// Fills the bytes from a cryptographically secure source; false on failure.
using RandomSource = std::function<bool(std::span<unsigned char>)>;

// The operating system's source (platform::os_random_bytes).
bool os_random_bytes(std::span<unsigned char> out);

// A marker for the name with 16 fresh random bytes; I18N_INTERNAL_RANDOM
// when the source fails (there is no weaker fallback).
I18nResult<std::string> make_slot_marker(std::string_view name, const RandomSource& random);

// Every marker-sized window of the text that starts with the marker
// prefix: a marker occurs in the text exactly when it is one of them.
void add_marker_windows(std::string_view text, std::unordered_set<std::string>& windows);

// The same for the texts joined by line feeds, without joining them: a
// window may run on past the end of its text into the next ones.
void add_joined_marker_windows(const std::vector<std::string_view>& texts, std::unordered_set<std::string>& windows);

}  // namespace velto::i18n::runtime
