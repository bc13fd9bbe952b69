/*
 * Decides whether each element of a template body counts as block or inline at its leading and
 * trailing ends. Elements are first classified one at a time, by text, tag name and control
 * attributes; a second step over the whole body then gives the members of an if or for chain one
 * shared class. A control tag takes its ends from its own body, so that body is classified first
 * and the result kept under the body's address until the walk asks for it. The tree must therefore
 * stay in place in between. The tag name tests also choose the container class of an element's
 * body.
 */
#include "template_formatter/block_rules.h"

#include <algorithm>

#include "template_formatter/source_text.h"
#include "template_formatter/white_space_style.h"
#include "text/ascii.h"

namespace velto::template_formatter {

namespace {

using template_parser::HtmlAttr;
using template_parser::Node;
using template_parser::NodeWithBody;
using template_parser::TemplateElement;

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// Returns the leading class and writes the trailing one through the reference. Blank text and
// markup comments are neutral in front, so a search for the first content passes over them. A
// `<!...>` or `<?...>` declaration is block only without a parent; inside an element the same text
// is inline.
LayoutClass text_class(std::string_view text, bool has_parent, LayoutClass& trailing) {
  if (is_ascii_blank(text) || is_markup_comment_text(text)) {
    trailing = LayoutClass::Block;
    return LayoutClass::Neutral;
  }
  if (!has_parent && text.size() > 1 && (starts_with(text, "<!") || starts_with(text, "<?")) && ends_with(text, ">")) {
    trailing = LayoutClass::Block;
    return LayoutClass::Block;
  }
  trailing = LayoutClass::Inline;
  return LayoutClass::Inline;
}

// An if, elif or else attribute wins over a loop attribute wherever it stands: `c-for` followed by
// `c-if` gives If. That is why the loop attributes get a second pass of their own.
ControlKind control_kind_of_attributes(const std::vector<HtmlAttr>& attrs) {
  for (const auto& a : attrs) {
    const auto& k = a.key.content;
    if (k == "c-if") return ControlKind::If;
    if (k == "c-elif") return ControlKind::Elif;
    if (k == "c-else") return ControlKind::Else;
  }
  for (const auto& a : attrs) {
    if (a.key.content == "c-empty") return ControlKind::Empty;
    if (a.key.content == "c-for") return ControlKind::For;
  }
  return ControlKind::Other;
}

bool has_loop_attribute(const std::vector<HtmlAttr>& attrs) {
  return std::any_of(attrs.begin(), attrs.end(),
                     [](const HtmlAttr& a) { return a.key.content == "c-empty" || a.key.content == "c-for"; });
}

// If/elif/else and for/empty chains share one class: block only when every
// member is, and a chain without its else (or empty) never is.
void apply_control_chains(std::vector<ElementLayout>& layouts) {
  // Only an if or a for starts a chain; most bodies hold neither.
  if (std::none_of(layouts.begin(), layouts.end(), [](const ElementLayout& l) {
        return l.control_kind == ControlKind::If || l.control_kind == ControlKind::For;
      }))
    return;
  // A chain is made of the elements considered, one after another: control
  // tags and whatever shows content; the others between them do not count.
  const std::size_t n = layouts.size();
  // Gives the first considered index at or after `i`, or `n` when none is left.
  const auto considered_from = [&](std::size_t i) {
    while (i < n && layouts[i].control_kind == ControlKind::Other && layouts[i].leading == LayoutClass::Neutral) ++i;
    return i;
  };
  std::size_t k = considered_from(0);
  while (k < n) {
    const ControlKind first = layouts[k].control_kind;
    // An elif, else or empty met here has no chain to join and keeps the class it already has.
    if (first != ControlKind::If && first != ControlKind::For) {
      k = considered_from(k + 1);
      continue;
    }
    std::size_t last = k;  // the chain's last member
    bool complete = false;
    std::size_t next = considered_from(k + 1);
    if (first == ControlKind::If) {
      // Takes a run of elifs and ends at the first else. For If, Elif, blank text and Else at 0 to
      // 3, `last` becomes 3 and the text is passed over; without the Else, `last` stays 1 and the
      // chain is incomplete.
      for (; next < n; next = considered_from(next + 1)) {
        const ControlKind kind = layouts[next].control_kind;
        if (kind != ControlKind::Elif && kind != ControlKind::Else) break;
        last = next;
        if (kind == ControlKind::Else) {
          complete = true;
          next = considered_from(next + 1);
          break;
        }
      }
    } else if (next < n && layouts[next].control_kind == ControlKind::Empty) {
      // A loop takes one empty at most, and only as the next considered element; text with content
      // between the two leaves the loop incomplete.
      last = next;
      next = considered_from(next + 1);
      complete = true;
    }
    bool lead_block = complete, trail_block = complete;
    for (std::size_t i = k; i <= last; i = considered_from(i + 1)) {
      // A neutral member shows no content, so its own trailing class must not count. One such
      // member makes the whole chain inline at both ends.
      const LayoutClass trailing =
          layouts[i].leading == LayoutClass::Neutral ? LayoutClass::Neutral : layouts[i].trailing;
      lead_block = lead_block && layouts[i].leading == LayoutClass::Block;
      trail_block = trail_block && trailing == LayoutClass::Block;
    }
    const LayoutClass lead = lead_block ? LayoutClass::Block : LayoutClass::Inline;
    const LayoutClass trail = trail_block ? LayoutClass::Block : LayoutClass::Inline;
    for (std::size_t i = k; i <= last; i = considered_from(i + 1)) {
      layouts[i].leading = lead;
      layouts[i].trailing = trail;
    }
    k = next;
  }
}

}  // namespace

// Looked up in lower case among the names of its first letter.
constexpr std::size_t kLongestBlockTag = 10;
// The first-letter index needs sorted names that begin with a to z, and the fixed buffers below
// need the length limit. Adding a longer name stops the build here until the limit is raised.
static_assert(std::is_sorted(BLOCK_LEVEL_TAGS.begin(), BLOCK_LEVEL_TAGS.end()));
static_assert(std::all_of(BLOCK_LEVEL_TAGS.begin(), BLOCK_LEVEL_TAGS.end(), [](std::string_view t) {
  return !t.empty() && t.size() <= kLongestBlockTag && t[0] >= 'a' && t[0] <= 'z';
}));

namespace {

// For each letter, where its names begin in the sorted list (and, at the
// next letter, end).
constexpr std::array<std::uint8_t, 27> kFirstLetterStarts = [] {
  // The list opens with three names in a and two in b, so the first entries are 0, 3 and 5. A
  // letter without names shares its start with the next one, which gives an empty range: e and f
  // both start at 14. The last entry closes the range of z.
  std::array<std::uint8_t, 27> starts{};
  std::size_t i = 0;
  for (std::size_t letter = 0; letter < 26; ++letter) {
    starts[letter] = static_cast<std::uint8_t>(i);
    while (i < BLOCK_LEVEL_TAGS.size() && static_cast<std::size_t>(BLOCK_LEVEL_TAGS[i][0] - 'a') == letter) ++i;
  }
  starts[26] = static_cast<std::uint8_t>(i);
  return starts;
}();

}  // namespace

// Folds the name into a stack buffer and compares it only with names of the same first letter. The
// length test comes first because it bounds the writes into the buffer.
bool is_block_level_tag(std::string_view name) {
  if (name.empty() || name.size() > kLongestBlockTag) return false;
  char lower[kLongestBlockTag];
  for (std::size_t i = 0; i < name.size(); ++i) lower[i] = ascii::to_lower(name[i]);
  // Keeps the letter index within 0 to 25; a name starting with a digit would otherwise read
  // outside the table.
  if (lower[0] < 'a' || lower[0] > 'z') return false;
  const std::string_view wanted(lower, name.size());
  const std::size_t letter = static_cast<std::size_t>(lower[0] - 'a');
  for (std::size_t i = kFirstLetterStarts[letter]; i < kFirstLetterStarts[letter + 1]; ++i)
    if (BLOCK_LEVEL_TAGS[i] == wanted) return true;
  return false;
}

ControlKind classify_control_tag(std::string_view name) {
  if (name == "c-if") return ControlKind::If;
  if (name == "c-elif") return ControlKind::Elif;
  if (name == "c-else") return ControlKind::Else;
  if (name == "c-for") return ControlKind::For;
  if (name == "c-empty") return ControlKind::Empty;
  return ControlKind::Other;
}

// Names with the `c-` prefix are matched exactly, and unknown ones are inline. Other names are
// folded to lower case, so `PRE` is raw, while `C-FOR` misses the prefix test and ends up inline.
ContainerClass container_class(std::string_view name) {
  if (name.starts_with("c-")) {
    if (name == "c-raw") return ContainerClass::Raw;
    for (std::string_view block : {"c-for", "c-if", "c-fill", "c-elif", "c-else", "c-empty"})
      if (name == block) return ContainerClass::Block;
    return ContainerClass::Inline;
  }
  // Every other name of a class is an HTML name of at most this many letters.
  if (name.size() > kLongestBlockTag) return ContainerClass::Inline;
  char buffer[kLongestBlockTag];
  for (std::size_t i = 0; i < name.size(); ++i) buffer[i] = ascii::to_lower(name[i]);
  const std::string_view lower(buffer, name.size());
  // Tested before the block list, because `style`, `script` and `pre` are in that list too and
  // would otherwise come out as Block.
  for (std::string_view raw : {"style", "script", "textarea", "pre"})
    if (lower == raw) return ContainerClass::Raw;
  if (is_block_level_tag(lower) || lower == "optgroup" || lower == "select") return ContainerClass::Block;
  return ContainerClass::Inline;
}

// A `style` attribute can only turn a class into Raw, never out of it, so a raw name returns
// without a look at the attributes.
ContainerClass container_class(const template_parser::HtmlStartTag& tag) {
  const ContainerClass by_name = container_class(tag.name.content);
  if (by_name == ContainerClass::Raw) return by_name;
  for (const HtmlAttr& attr : tag.attrs)
    if (attr.inner_value && ascii::iequals(attr.key.content, "style") &&
        style_preserves_white_space(attr.inner_value->content))
      return ContainerClass::Raw;
  return by_name;
}

// Sets both ends of one element without regard to its siblings; classify_body settles the chains
// afterwards.
ElementLayout LayoutClassifier::classify_element(const TemplateElement& element,
                                                 std::optional<std::string_view> parent) {
  ElementLayout out;
  if (element.expr()) return out;  // inline at both ends
  if (const auto* text = element.text()) {
    out.leading = text_class(text->token.content, parent.has_value(), out.trailing);
    return out;
  }
  const Node& node = element.as_node();
  const template_parser::TokenText& name = node.name();
  const auto& attrs = node.start_tag().attrs;
  const ControlKind by_name = classify_control_tag(name);
  if (by_name != ControlKind::Other) {
    out.is_control_tag = true;
    out.control_kind = by_name;
    // These values stay for a body with nothing to show, such as one of blanks only, and are
    // replaced below once a child with content is found.
    out.leading = LayoutClass::Neutral;
    out.trailing = LayoutClass::Block;
    if (const auto* wb = std::get_if<NodeWithBody>(&node.v)) {
      // Filled as a local first, because the recursion itself adds the bodies of nested control
      // tags to `kept_`.
      std::vector<ElementLayout> kept;
      classify_body(wb->body.elements, std::string_view(name), kept);
      const auto& children = kept_.insert_or_assign(&wb->body.elements, std::move(kept)).first->second;
      // The children already carry their chain classes. For a blank, a `div` and plain text, the
      // blank is passed over, the tag leads as Block from the `div` and trails as Inline from the
      // text.
      auto first = std::find_if(children.begin(), children.end(),
                                [](const ElementLayout& c) { return c.leading != LayoutClass::Neutral; });
      auto last = std::find_if(children.rbegin(), children.rend(), [](const ElementLayout& c) {
        return c.leading != LayoutClass::Neutral && c.trailing != LayoutClass::Neutral;
      });
      if (first != children.end() && last != children.rend()) {
        out.leading = first->leading;
        out.trailing = last->trailing;
      }
    } else {
      out.trailing = LayoutClass::Contentless;
    }
  } else {
    // An ordinary element with a control attribute joins chains as a control tag does, but its
    // class comes from its own name and `is_control_tag` stays false.
    out.control_kind = control_kind_of_attributes(attrs);
    bool block = false;
    if (parent) {
      const bool option_parent = ascii::iequals(*parent, "optgroup") || ascii::iequals(*parent, "select");
      block = (option_parent && ascii::iequals(name, "option")) ||
              (ascii::iequals(*parent, "select") && ascii::iequals(name, "optgroup"));
    }
    block = block || is_block_level_tag(name);
    out.leading = out.trailing = block ? LayoutClass::Block : LayoutClass::Inline;
  }
  // A branch that is also a loop becomes neutral in front. Its control kind still keeps it in the
  // chain, so apply_control_chains then turns that whole chain inline.
  const ControlKind kind = out.control_kind;
  if ((kind == ControlKind::If || kind == ControlKind::Elif || kind == ControlKind::Else) && has_loop_attribute(attrs))
    out.leading = LayoutClass::Neutral;
  return out;
}

// Chains depend on the siblings, so they are settled only after the last element has its class.
void LayoutClassifier::classify_body(const std::vector<TemplateElement>& body, std::optional<std::string_view> parent,
                                     std::vector<ElementLayout>& out) {
  out.clear();
  out.reserve(body.size());
  for (const auto& element : body) out.push_back(classify_element(element, parent));
  apply_control_chains(out);
}

std::vector<ElementLayout> LayoutClassifier::classify(const std::vector<TemplateElement>& body,
                                                      std::optional<std::string_view> parent) {
  std::vector<ElementLayout> layouts;
  classify(body, parent, layouts);
  return layouts;
}

void LayoutClassifier::classify(const std::vector<TemplateElement>& body, std::optional<std::string_view> parent,
                                std::vector<ElementLayout>& out) {
  // Extracting removes the record, so a second call for the same body classifies it again. For a
  // kept body the `parent` passed here is not used: it was classified with its control tag's name
  // as parent.
  if (!kept_.empty())
    if (auto node = kept_.extract(&body)) {
      out = std::move(node.mapped());
      return;
    }
  classify_body(body, parent, out);
}

}  // namespace velto::template_formatter
