/*
 * Turns a tree of HostValue nodes into Python source text. render_host_value and render_one call
 * each other, one walking a sequence and the other formatting a node, so recursion runs as deep as
 * the values nest.
 */
#include "template_parser/lang/host_value.h"

namespace velto::template_parser::lang {

namespace {

std::string render_one(const HostValue& v);

// open + parts joined by ", " + close, in one allocation.
std::string join(std::string_view open, const std::vector<std::string>& parts, std::string_view close) {
  std::size_t total = open.size() + close.size();
  for (const auto& p : parts) total += p.size();
  // The check for empty keeps size() - 1 from wrapping. For "(", parts a and b, and ",)" the total
  // is 3 + 2 + 2 = 7, the length of "(a, b,)".
  if (!parts.empty()) total += 2 * (parts.size() - 1);
  std::string out;
  out.reserve(total);
  out += open;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += ", ";
    out += parts[i];
  }
  out += close;
  return out;
}

std::string escape_text(const std::string& t) {
  std::string out;
  out.reserve(t.size() + 6);
  out += "\"\"\"";
  // Python reads a bare carriage return in source as a newline, so it is escaped; a newline may
  // stand as it is inside triple quotes.
  for (char c : t) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  out += "\"\"\"";
  return out;
}

std::string render_one(const HostValue& v) {
  switch (v.kind) {
    case HostValue::Kind::Raw: return v.text;
    case HostValue::Kind::Text: return escape_text(v.text);
    case HostValue::Kind::Quoted: return "\"" + v.text + "\"";
    case HostValue::Kind::Int: return std::to_string(v.number);
    case HostValue::Kind::Bool: return v.flag ? "True" : "False";
    // The trailing comma keeps a single item a tuple, as in "(a,)"; with no items it would give
    // "(,)", which Python rejects.
    case HostValue::Kind::Tuple: return v.items.empty() ? "()" : join("(", render_host_value(v.items), ",)");
    case HostValue::Kind::List: return v.items.empty() ? "[]" : join("[", render_host_value(v.items), ",]");
    case HostValue::Kind::Call: return join(v.text + "(", render_host_value(v.items), ")");
  }
  return {};
}

}  // namespace

std::vector<std::string> render_host_value(const std::vector<HostValue>& items) {
  std::vector<std::string> out;
  out.reserve(items.size());
  for (const auto& item : items) out.push_back(render_one(item));
  return out;
}

std::string render_host_list(const std::vector<HostValue>& items) {
  return items.empty() ? "[]" : join("[", render_host_value(items), ",]");
}

}  // namespace velto::template_parser::lang
