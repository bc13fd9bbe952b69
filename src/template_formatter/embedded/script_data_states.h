// How a browser reads a script element's body: the HTML tokenizer's script
// data states. A body that leaves a "<!--" open, or opens a nested "<script"
// inside one, changes where the element ends: the page after it would be
// read as script.
#pragma once

#include <string_view>

namespace velto::template_formatter {

// True when the element's own end tag, after this body and white space,
// ends the element, and the body leaves no escaped ("<!--") or
// double-escaped ("<!-- <script>") text open.
bool script_body_keeps_element_end(std::string_view body);

}  // namespace velto::template_formatter
