// How a browser reads a script element's body: the HTML tokenizer's script
// data states. A body that opens a nested "<script" inside an open "<!--"
// moves where the element ends, and the page after it is read as script; a
// body that leaves a "<!--" open is one "<script" away from that.
#pragma once

#include <string_view>

namespace velto::template_formatter {

// True when the element's own end tag, after this body and white space,
// ends the element, and the body leaves no escaped ("<!--") or
// double-escaped ("<!-- <script>") text open.
bool script_body_keeps_element_end(std::string_view body);

}  // namespace velto::template_formatter
