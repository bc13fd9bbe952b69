// The two text renderings of projection records: one line (the payload of
// an expression item) and multi-line with four-space indentation (the two
// sides of a contract mismatch). A rendering can be capped: past the cap it
// stops, cut on a character boundary, and ends with a fixed marker, so a
// mismatch message stays small however large or deep the template.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "template_formatter/projection.h"

namespace velto::template_formatter {

enum class RenderStyle : std::uint8_t { OneLine, MultiLine };

inline constexpr std::size_t kUncapped = std::numeric_limits<std::size_t>::max();
// Each side of a contract mismatch message.
inline constexpr std::size_t kMismatchRenderCap = std::size_t{256} << 10;
inline constexpr std::string_view kRenderTruncationMarker = "\n... (rendering truncated)";

std::string render_projection(const DocumentProjection& value, RenderStyle style, std::size_t cap = kUncapped);
std::string render_projection(const BodyProjection& value, RenderStyle style, std::size_t cap = kUncapped);
std::string render_projection(const ValueProjection& value, RenderStyle style, std::size_t cap = kUncapped);
std::string render_projection(const GapProjection& value, RenderStyle style, std::size_t cap = kUncapped);
std::string render_projection(const CommentProjection& value, RenderStyle style, std::size_t cap = kUncapped);
std::string render_projection(const StartTagProjection& value, RenderStyle style, std::size_t cap = kUncapped);
std::string render_projection(const EndTagProjection& value, RenderStyle style, std::size_t cap = kUncapped);
std::string render_projection(const AttrProjection& value, RenderStyle style, std::size_t cap = kUncapped);

// A text in double quotes with the rendering's escapes.
std::string render_quoted_text(std::string_view text);

}  // namespace velto::template_formatter
