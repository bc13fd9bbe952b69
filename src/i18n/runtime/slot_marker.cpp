/*
 * Builds the placeholder strings that stand for Slots, and collects the places in given texts that
 * could be mistaken for one. make_slot_marker joins random hex digits with a hash of the name into
 * a string of fixed length. The two window collectors add candidates of that same length to a set
 * the caller owns, so one set can serve several texts.
 */
#include "i18n/runtime/slot_marker.h"

#include <array>

#include "crypto/sha256.h"
#include "i18n/runtime/message_functions.h"
#include "platform/random_bytes.h"

namespace velto::i18n::runtime {

bool os_random_bytes(std::span<unsigned char> out) { return platform::os_random_bytes(out); }

I18nResult<std::string> make_slot_marker(std::string_view name, const RandomSource& random) {
  std::array<unsigned char, 16> bytes{};
  if (!random(bytes)) {
    return I18nError::make(I18nErrorCode::InternalRandom, "the operating system's random source failed");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string marker;
  // 13 prefix bytes, 32 random hex digits, 1 underscore, 64 hash digits and 2 underscores make
  // 112.
  marker.reserve(kSlotMarkerSize);
  marker += kSlotMarkerPrefix;
  for (const unsigned char b : bytes) {
    marker += kHex[b >> 4];
    marker += kHex[b & 0xF];
  }
  marker += '_';
  marker += crypto::sha256_hex(name);
  marker += "__";
  return marker;
}

void add_marker_windows(std::string_view text, std::unordered_set<std::string>& windows) {
  for (std::size_t at = text.find(kSlotMarkerPrefix); at != std::string_view::npos;
       at = text.find(kSlotMarkerPrefix, at + 1)) {
    // Later hits have even less text behind them, so the scan can stop.
    if (text.size() - at < kSlotMarkerSize) break;
    windows.emplace(text.substr(at, kSlotMarkerSize));
  }
}

void add_joined_marker_windows(const std::vector<std::string_view>& texts, std::unordered_set<std::string>& windows) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string_view text = texts[i];
    // The prefix holds no line feed, so it never spans two texts; only the
    // windows that start near a text's end read on into the next ones.
    for (std::size_t at = text.find(kSlotMarkerPrefix); at != std::string_view::npos;
         at = text.find(kSlotMarkerPrefix, at + 1)) {
      if (text.size() - at >= kSlotMarkerSize) {
        windows.emplace(text.substr(at, kSlotMarkerSize));
        continue;
      }
      std::string window(text.substr(at));
      for (std::size_t next = i + 1; next < texts.size() && window.size() < kSlotMarkerSize; ++next) {
        window += '\n';
        // Takes just what is lacking: with 40 bytes left in the first text, the line feed makes 41
        // and the next text gives up to 71.
        window += texts[next].substr(0, kSlotMarkerSize - window.size());
      }
      // A later start is nearer to the end of the joined text and would fall short too, so the
      // whole scan ends.
      if (window.size() < kSlotMarkerSize) return;  // the joined text ends first
      windows.emplace(std::move(window));
    }
  }
}

}  // namespace velto::i18n::runtime
