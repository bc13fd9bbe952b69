/*
 * Turns parsed patterns into text and fills the id table through which their references are looked
 * up. A resource's entries point at nodes of a tree the bundle keeps, while an outlined text's
 * entries hold a position, and the first lookup that needs one parses it under that text's lock. A
 * format call that is more than plain text creates a Resolver, which walks the pattern
 * recursively, appends to one output string and records problems in the caller's list. That walk
 * is held in check by the chain of patterns being resolved, the total of expanded placeables and
 * the nesting depth. Exceeding a limit sets a flag on which the whole recursion unwinds, whereas a
 * cycle or an unknown name leaves a marker in the text and the walk goes on.
 */
#include "fluent/bundle.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "fluent/inline_values.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace velto::fluent {

namespace {

// Text between U+2068 and U+2069 takes its direction from its own first strong character and does
// not reorder the text around it.
constexpr std::string_view kFsi = "\u2068";
constexpr std::string_view kPdi = "\u2069";

// Expression levels one call may nest: the placeable limit bounds chains of
// references, this bounds call arguments nested inside each of them.
constexpr int kMaxResolveDepth = 400;

// The parser has checked every escape; a code point that UTF-8 cannot carry
// (a surrogate, or past U+10FFFF) becomes U+FFFD.
std::string unescape_string_literal(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    // A backslash that ends the text has nothing to escape and is copied as it stands.
    if (c != '\\' || i + 1 >= raw.size()) {
      out += c;
      continue;
    }
    const char e = raw[++i];
    const std::size_t digits = e == 'u' ? 4 : e == 'U' ? 6 : 0;
    if (digits == 0) {  // \" \\ and the like stand for the character itself
      out += e;
      continue;
    }
    char32_t cp = 0;
    std::size_t taken = 0;
    // At most six digits are taken, so cp stays within 0xFFFFFF and cannot overflow. On a byte
    // that is no hex digit the loop stops without consuming it, and the outer loop then copies it
    // as ordinary text.
    while (taken < digits && i + 1 < raw.size()) {
      const int v = ascii::hex_value(raw[i + 1]);
      if (v < 0) break;
      cp = cp * 16 + static_cast<char32_t>(v);
      ++i;
      ++taken;
    }
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    utf8::append(out, cp);
  }
  return out;
}

std::string override_error(std::string_view kind, std::string_view id) {
  std::string message = "Attempt to override an existing ";
  message += kind;
  message += ": \"";
  message += id;
  message += '"';
  return message;
}

// Passes on the literal's own spelling beside its value, so that 1.50 is not reduced to 1.5 here.
// std::from_chars ignores the locale, so the decimal point is a dot everywhere.
FluentValue number_literal(std::string_view text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return FluentValue::number(value, std::string(text));
}

}  // namespace

// The state of one format call. It refers to the caller's arguments and error list without copying
// them, so it must not outlive the call; since the counters live here and not in the bundle,
// concurrent calls do not disturb each other.
class Resolver {
 public:
  Resolver(const FluentBundle& bundle, std::span<const FluentArgument> args, std::vector<std::string>& errors)
      : b_(bundle), args_(args), errors_(errors) {}

  // A pattern reached through a reference (or the one formatted): refused
  // when it is already being resolved further up.
  void write_reference_pattern(const Pattern& pattern, std::string& out) {
    if (aborted_) return;
    const auto active_end = active_.begin() + static_cast<std::ptrdiff_t>(active_count_);
    // Patterns are compared by address, and only those still open count. Thus "{ a } { a }" may
    // write the same message twice, while a message a whose value contains { a } is refused. A
    // cycle does not abort: the text after the reference is still written.
    if (std::find(active_.begin(), active_end, &pattern) != active_end) {
      error("Cyclic reference");
      out += "{???}";
      return;
    }
    // Each pattern entered here sits in a counted placeable (or is the one
    // formatted), so the placeable limit keeps the chain within the array.
    if (active_count_ == active_.size()) {
      error("Too deeply nested expression");
      aborted_ = true;
      return;
    }
    active_[active_count_++] = &pattern;
    write_pattern(pattern, out);
    --active_count_;
  }

 private:
  // Counts one level of recursion for as long as it is in scope. The constructor increments even
  // when it refuses, so the destructor's decrement balances in both cases. Level 400 is accepted
  // and level 401 refused; the caller has to test `ok` and return. The error is recorded just
  // once, because levels refused later find aborted_ set.
  struct Depth {
    Resolver& r;
    bool ok;
    explicit Depth(Resolver& resolver) : r(resolver), ok(++resolver.depth_ <= kMaxResolveDepth) {
      if (!ok && !r.aborted_) {
        r.error("Too deeply nested expression");
        r.aborted_ = true;
      }
    }
    ~Depth() { --r.depth_; }
  };

  void error(std::string message) { errors_.push_back(std::move(message)); }

  // False once the call has expanded too many placeables.
  bool count_placeable() {
    if (aborted_) return false;
    // The hundredth placeable is still expanded; the next one reports "Too many placeables
    // expanded: 101, max allowed is 100".
    if (++placeables_ > kMaxExpandedPlaceables) {
      error("Too many placeables expanded: " + std::to_string(placeables_) + ", max allowed is " +
            std::to_string(kMaxExpandedPlaceables));
      aborted_ = true;
      return false;
    }
    return true;
  }

  // Does not look for cycles. The variants of a select come here directly, since they are part of
  // a pattern that is already in active_.
  void write_pattern(const Pattern& pattern, std::string& out) {
    const Depth depth(*this);
    if (!depth.ok) return;
    // A pattern that is a lone placeable stays bare: "{ $name }" gets no marks, "Hi { $name }"
    // does. A variant is judged by its own element count, not by that of the pattern around it.
    const bool isolate = b_.use_isolating_ && pattern.elements.size() > 1;
    for (const PatternElement& element : pattern.elements) {
      // The element before may have hit a limit; text following it must not be written as if the
      // call had gone on.
      if (aborted_) return;
      if (const auto* text = std::get_if<TextElement>(&element)) {
        out += text->value.text();
        continue;
      }
      // Counted before the opening mark, so a refused placeable does not leave an isolate open.
      if (!count_placeable()) return;
      if (isolate) out += kFsi;
      write_expression(*std::get<Placeable>(element).expression, out);
      // Written even when the expression aborted the call, which keeps the marks paired in the
      // partial text.
      if (isolate) out += kPdi;
    }
  }

  void write_expression(const Expression& expression, std::string& out) {
    if (const auto* inline_expr = std::get_if<InlineExpression>(&expression.value)) {
      write_inline(*inline_expr, out);
      return;
    }
    const auto& select = std::get<SelectExpression>(expression.value);
    // The selector is needed as a value to compare, so it goes through resolve_inline and is not
    // written to `out`.
    const FluentValue selector = resolve_inline(select.selector);
    if (aborted_) return;
    write_pattern(choose_variant(select, selector).value, out);
  }

  // Takes the first match in source order, so for the number 1 under English rules [one] wins over
  // a [1] placed after it. Without a match the default variant is taken, or the first one if none
  // is marked. The list must not be empty. The result refers into the tree and is not a copy.
  const Variant& choose_variant(const SelectExpression& select, const FluentValue& selector) {
    const Variant* fallback = &select.variants.front();
    std::optional<std::string> category;
    bool category_known = false;
    for (const Variant& variant : select.variants) {
      if (variant.is_default) fallback = &variant;
      // An error value matches no key, but the loop runs on because the default may come later.
      if (selector.is_error()) continue;
      if (const auto* key = std::get_if<NumberLiteral>(&variant.key)) {
        if (!selector.is_number()) continue;
        double value = 0;
        const std::string_view t = key->value.text();
        std::from_chars(t.data(), t.data() + t.size(), value);
        // Compares values and not spellings: the key [1.0] matches the number 1. A string selector
        // "1" does not reach this test.
        if (value == selector.number_value()) return variant;
        continue;
      }
      const std::string_view name = std::get<Identifier>(variant.key).name.text();
      if (selector.is_string()) {
        if (selector.text() == name) return variant;
      } else {
        // The rules are asked once per select at most, and not before a named key needs them. The
        // separate flag is required because nullopt is a valid answer too; with that answer, or
        // with no rules set, no named key matches.
        if (!category_known) {
          category_known = true;
          if (b_.plural_) category = b_.plural_(selector.text());
        }
        if (category && *category == name) return variant;
      }
    }
    return *fallback;
  }

  // Writes a placeable's inline expression; references write their pattern
  // straight into `out`.
  void write_inline(const InlineExpression& expression, std::string& out) {
    const Depth depth(*this);
    if (!depth.ok) return;
    if (const auto* nested = std::get_if<Placeable>(&expression.value)) {
      // { { $x } } counts as two placeables, but only the outer one gets isolating marks, as the
      // inner expression is written without going through write_pattern.
      if (!count_placeable()) return;
      write_expression(*nested->expression, out);
      return;
    }
    if (const auto* ref = std::get_if<MessageReference>(&expression.value)) {
      if (const Pattern* pattern = message_pattern(*ref)) {
        write_reference_pattern(*pattern, out);
      } else {
        // message_pattern has recorded the reason; the text just shows the place, as in
        // {menu.title}.
        out += '{';
        append_reference_name(out, *ref);
        out += '}';
      }
      return;
    }
    if (const auto* ref = std::get_if<TermReference>(&expression.value)) {
      write_term(*ref, out);
      return;
    }
    const FluentValue value = resolve_inline(expression);
    // A term's missing parameter only selects a default variant silently;
    // shown as text it is an error.
    if (value.is_error() && local_ && std::holds_alternative<VariableReference>(expression.value)) {
      // Outside a term resolve() has reported the missing variable already, so testing local_
      // avoids a second error for it.
      error("Unknown variable: $" + std::string(std::get<VariableReference>(expression.value).id.name.text()));
    }
    out += value.text();
  }

  // The counterpart of write_inline for selectors and call arguments, which need a typed value.
  // The visit picks the resolve overload for the node's type; references build their text in a
  // string of their own there.
  FluentValue resolve_inline(const InlineExpression& expression) {
    const Depth depth(*this);
    if (!depth.ok) return FluentValue::error("{???}");
    return std::visit([&](const auto& e) { return resolve(e); }, expression.value);
  }

  FluentValue resolve(const StringLiteral& literal) {
    return FluentValue::string(unescape_string_literal(literal.value.text()));
  }
  FluentValue resolve(const NumberLiteral& literal) { return number_literal(literal.value.text()); }

  FluentValue resolve(const VariableReference& ref) {
    const std::string_view name = ref.id.name.text();
    // local_ is set inside a term even when the call passed no arguments. It then points at an
    // empty list, so the format call's own arguments stay hidden from the term.
    if (local_) {
      for (const NamedValue& arg : *local_) {
        if (arg.name == name) return arg.value;
      }
    } else {
      for (const FluentArgument& arg : args_) {
        if (arg.name == name) return arg.value;
      }
    }
    std::string shown = "$";
    shown += name;
    if (!local_) error("Unknown variable: " + shown);
    return FluentValue::error("{" + shown + "}");
  }

  FluentValue resolve(const MessageReference& ref) {
    const Pattern* pattern = message_pattern(ref);
    std::string out;
    // Returned as an error value and not as a string, so a select on it takes its default variant.
    if (!pattern) {
      out += '{';
      append_reference_name(out, ref);
      out += '}';
      return FluentValue::error(std::move(out));
    }
    write_reference_pattern(*pattern, out);
    return FluentValue::string(std::move(out));
  }

  FluentValue resolve(const TermReference& ref) {
    std::string out;
    // On failure `out` holds the term's placeholder, such as {-brand}, which becomes the error
    // value's text.
    if (!write_term(ref, out)) return FluentValue::error(std::move(out));
    return FluentValue::string(std::move(out));
  }

  FluentValue resolve(const Placeable& placeable) {
    if (!count_placeable()) return FluentValue::error("{???}");
    const Expression& expression = *placeable.expression;
    // An inline expression keeps its type through the braces, so a number is still a number for a
    // function or a select. A select inside a placeable yields a string.
    if (const auto* inline_expr = std::get_if<InlineExpression>(&expression.value)) return resolve_inline(*inline_expr);
    std::string out;
    write_expression(expression, out);
    return FluentValue::string(std::move(out));
  }

  FluentValue resolve(const FunctionReference& call) {
    // Calls rarely have more than a few arguments: keep them on the stack.
    const auto& positional_exprs = call.arguments.positional;
    const auto& named_exprs = call.arguments.named;
    // Declared outside the branch below because `positional` may view its items until the function
    // has returned.
    InlineValues<FluentValue, 4> positional_values(positional_exprs.size());
    std::span<const FluentValue> positional;
    // FN($name), the usual call, takes the argument's own value: resolving
    // the variable would copy it, and has nothing else to do when the name
    // is found and the depth allows one more level.
    if (const FluentValue* only = single_argument_value(positional_exprs, named_exprs)) {
      positional = std::span<const FluentValue>(only, 1);
    } else {
      for (const InlineExpression& e : positional_exprs) positional_values.push_back(resolve_inline(e));
      // The view is taken after the last push_back, once the values have their final place.
      positional = positional_values.items();
    }
    InlineValues<NamedValue, 4> named_values(named_exprs.size());
    for (const NamedArgument& arg : named_exprs) {
      named_values.push_back(NamedValue{arg.name.name.text(), resolve_inline(arg.value)});
    }
    const std::span<NamedValue> named = named_values.items();
    // By name; the parser refuses a name given twice. An insertion sort: a
    // call has a few options, and std::stable_sort would allocate.
    for (std::size_t i = 1; i < named.size(); ++i) {
      // Given c, a, b: the first round yields a, c, b, and the second moves b before c and stops
      // at a.
      for (std::size_t j = i; j > 0 && named[j].name < named[j - 1].name; --j) std::swap(named[j], named[j - 1]);
    }

    const std::string_view name = call.id.name.text();
    auto fallback = [&] { return FluentValue::error("{" + std::string(name) + "()}"); };
    if (aborted_) return fallback();
    const FluentFunction* function = b_.find_function(name);
    if (!function) {
      error("Unknown function: " + std::string(name) + "()");
      return fallback();
    }
    FluentValue result = (*function)(positional, named);
    // An error value always fails the call: it must never pass for text.
    if (result.is_error()) {
      error(std::string(name) + "() returned an error value");
      return fallback();
    }
    return result;
  }

  // Null is not a failure here: it sends the caller to the ordinary path, which resolves the
  // argument and reports an unknown name or a depth overrun.
  const FluentValue* single_argument_value(const NodeList<InlineExpression>& positional,
                                           const NodeList<NamedArgument>& named) const {
    // Inside a term the variable would have to come from local_. The depth test mirrors the Depth
    // guard in resolve_inline, so skipping that level does not let a call nest deeper than 400.
    if (positional.size() != 1 || !named.empty() || local_ || depth_ + 1 > kMaxResolveDepth) return nullptr;
    const auto* ref = std::get_if<VariableReference>(&positional.front().value);
    if (!ref) return nullptr;
    const std::string_view name = ref->id.name.text();
    for (const FluentArgument& arg : args_) {
      if (arg.name == name) return &arg.value;
    }
    return nullptr;
  }

  static void append_reference_name(std::string& out, const MessageReference& ref) {
    out += ref.id.name.text();
    if (ref.attribute) {
      out += '.';
      out += ref.attribute->name.text();
    }
  }

  // Records why a reference fails, so callers add just the placeholder. For an outlined entry this
  // may parse the message in the middle of formatting.
  const Pattern* message_pattern(const MessageReference& ref) {
    const std::string_view id = ref.id.name.text();
    const FluentBundle::IdEntry* entry = b_.find(id);
    // Ids share one table, so a term or function may hold this name; for a message reference that
    // counts as unknown.
    if (!entry || entry->kind != FluentBundle::IdEntry::Kind::message) {
      error("Unknown message: " + std::string(id));
      return nullptr;
    }
    const Message* found = b_.message_of(*entry);
    if (!found) {
      error("Unknown message: " + std::string(id));
      return nullptr;
    }
    const Message& message = *found;
    if (ref.attribute) {
      const std::string_view attr = ref.attribute->name.text();
      if (const Attribute* a = message.attributes.find(attr)) return &a->value;
      error("Unknown attribute: " + std::string(attr));
      return nullptr;
    }
    // Tested after the attribute branch, because a message without a value can still have
    // attributes to refer to.
    if (!message.value) {
      error("No value: " + std::string(id));
      return nullptr;
    }
    return &*message.value;
  }

  // Terms see only the named arguments of their own call.
  bool write_term(const TermReference& ref, std::string& out) {
    const std::string_view id = ref.id.name.text();
    std::string shown = "-";
    shown += id;
    // Looked up without the hyphen, the form in which terms are stored; `shown` puts it back for
    // errors and placeholders.
    const FluentBundle::IdEntry* entry = b_.find(id);
    const Term* term = entry && entry->kind == FluentBundle::IdEntry::Kind::term ? b_.term_of(*entry) : nullptr;
    const Pattern* pattern = nullptr;
    if (!term) {
      error("Unknown term: " + shown);
    } else if (ref.attribute) {
      const std::string_view attr = ref.attribute->name.text();
      for (const Attribute& a : term->attributes) {
        if (a.id.name.text() == attr) pattern = &a.value;
      }
      if (!pattern) error("Unknown attribute: " + std::string(attr));
    } else {
      pattern = &term->value;
    }
    if (!pattern) {
      out += '{';
      out += shown;
      if (ref.attribute) {
        out += '.';
        out += ref.attribute->name.text();
      }
      out += '}';
      return false;
    }
    // Resolved while local_ is still the caller's, so the arguments are read in the caller's
    // scope. Positional arguments of a term call are not evaluated.
    std::vector<NamedValue> local;
    if (ref.arguments) {
      local.reserve(ref.arguments->named.size());
      for (const NamedArgument& arg : ref.arguments->named) {
        local.push_back(NamedValue{arg.name.name.text(), resolve_inline(arg.value)});
      }
    }
    const std::vector<NamedValue>* saved = local_;
    // A term may refer to another term, hence the saved pointer: after the inner one the outer
    // term sees its own arguments again. `local` dies on return, so local_ must not keep pointing
    // at it.
    local_ = &local;
    write_reference_pattern(*pattern, out);
    local_ = saved;
    // True says that a pattern was found, not that it resolved without errors.
    return true;
  }

  const FluentBundle& b_;
  std::span<const FluentArgument> args_;
  const std::vector<NamedValue>* local_ = nullptr;  // set inside a term
  std::vector<std::string>& errors_;
  // Left uninitialized, as just the counted part is read. Its 108 places hold the formatted
  // pattern and one more for each of 100 placeables.
  std::array<const Pattern*, kMaxExpandedPlaceables + 8> active_;  // the first active_count_ are set
  std::size_t active_count_ = 0;
  // A total for the whole call that does not go down again, unlike depth_ and active_count_, which
  // follow the current nesting.
  std::size_t placeables_ = 0;
  int depth_ = 0;
  // Stays set for the rest of the call. Whoever sets it has recorded the error, so code that finds
  // it set returns quietly.
  bool aborted_ = false;
};

// A text added by add_outlined_text: where its entries are, and the arena
// their nodes are built in.
struct FluentBundle::LazyText {
  LazyText(SourceSpanText source, std::vector<EntryOutline> entries)
      : text(std::move(source)), outline(std::move(entries)) {}

  // Builds entry i's Message or Term and sets `node` to it, once: a reader
  // that sees the pointer sees the nodes. Null when its bytes do not parse
  // again.
  const void* build(std::uint32_t i, const void*& node) const {
    // The lock belongs to one text, so entries of different texts can be parsed at the same time.
    const std::lock_guard lock(mutex);
    // A relaxed load is enough under the lock, since a thread that stored the pointer did so while
    // holding the same mutex.
    const std::atomic_ref<const void*> published(node);
    // Another thread may have built it while this one waited.
    if (const void* built = published.load(std::memory_order_relaxed)) return built;
    std::optional<Entry> entry = parse_ftl_entry(text, outline[i], nodes);
    // The node stays null, so a later lookup of this entry parses it again.
    if (!entry) return nullptr;
    const void* built = nullptr;
    if (auto* message = std::get_if<Message>(&*entry)) {
      built = nodes.make<Message>(std::move(*message)).get();
    } else {
      built = nodes.make<Term>(std::move(std::get<Term>(*entry))).get();
    }
    // Pairs with the acquire load in node_of, which takes no lock. With a weaker store another
    // thread could see the pointer before the nodes' contents.
    published.store(built, std::memory_order_release);
    return built;
  }

  // The bundle's id table holds views into this text, so it must stay unchanged and in place for
  // as long as the bundle uses it.
  const SourceSpanText text;
  const std::vector<EntryOutline> outline;
  mutable std::mutex mutex;  // over the parse and `nodes`
  // Mutable like the lock, because entries are built from const lookups.
  mutable NodeArena nodes;
};

// These members are defined here because destroying a unique_ptr to LazyText needs the complete
// type, which the header only declares.
FluentBundle::FluentBundle(std::string language) : language_(std::move(language)) {}
FluentBundle::FluentBundle(FluentBundle&&) = default;
FluentBundle& FluentBundle::operator=(FluentBundle&&) = default;
FluentBundle::~FluentBundle() = default;

// The pointer may dangle once another id is added, as the table's entries can move when it grows;
// a MessageSlot holds an index instead.
const FluentBundle::IdEntry* FluentBundle::find(std::string_view id) const { return entries_.find(id); }

// Only an outlined entry's node is ever null: a resource's entries point
// at their nodes from the start.
const void* FluentBundle::build_node(const IdEntry& entry) const {
  // A function's index is a place in functions_ and not in an outline, so it must not be used on a
  // text.
  if (entry.kind == IdEntry::Kind::function || entry.text >= lazy_texts_.size()) return nullptr;
  return lazy_texts_[entry.text]->build(entry.index, entry.node);
}

// A bundle has a few functions: comparing their names beats hashing the id.
const FluentFunction* FluentBundle::find_function(std::string_view name) const {
  constexpr std::size_t kScanned = 8;
  if (functions_.size() <= kScanned) {
    for (std::size_t i = 0; i < function_names_.size(); ++i) {
      // No check of the kind is needed: function_names_ holds functions alone, in the same order
      // as functions_. From nine functions on the shared id table is used, where the kind has to
      // be tested.
      if (function_names_[i] == name) return &functions_[i];
    }
    return nullptr;
  }
  const IdEntry* entry = find(name);
  return entry && entry->kind == IdEntry::Kind::function ? &functions_[entry->index] : nullptr;
}

bool FluentBundle::add_function(std::string name, FluentFunction fn) {
  // Checked before anything is stored, so a refusal leaves the three containers as they were.
  if (entries_.contains(std::string_view(name))) return false;
  IdEntry entry{IdEntry::Kind::function};
  if (functions_.size() >= std::numeric_limits<std::uint32_t>::max()) throw std::length_error("too many functions");
  entry.index = static_cast<std::uint32_t>(functions_.size());
  functions_.push_back(std::move(fn));
  function_names_.push_back(std::move(name));
  // The key views the stored string and not the moved-from parameter. A deque leaves its strings
  // in place on push_back; a vector would move them, and short names kept inside the string object
  // would leave dangling keys.
  entries_.insert(function_names_.back(), entry);
  return true;
}

std::vector<std::string> FluentBundle::add_resource(std::shared_ptr<const Resource> resource) {
  std::vector<std::string> errors;
  // Junk and comments are counted too, so this is an upper bound that spares rehashing in the
  // loop. `resource` must not be null.
  entries_.reserve(entries_.size() + resource->body.size());
  for (const fluent::Entry& item : resource->body) {
    IdEntry entry{IdEntry::Kind::message};
    std::string_view id;
    std::string_view kind;
    if (const auto* message = std::get_if<Message>(&item)) {
      entry.node = message;
      entry.has_value = message->value.has_value();
      id = message->id.name.text();
      kind = "message";
    } else if (const auto* term = std::get_if<Term>(&item)) {
      entry.kind = IdEntry::Kind::term;
      entry.node = term;
      id = term->id.name.text();
      kind = "term";
    } else {
      continue;
    }
    // This also covers a repeat within the same resource: the first entry stays and the second is
    // reported.
    if (!entries_.insert(id, entry)) errors.push_back(override_error(kind, id));
  }
  // Kept even if some entries were refused, since the accepted ones point into its tree for both
  // id and node.
  resources_.push_back(std::move(resource));
  return errors;
}

std::vector<std::string> FluentBundle::add_outlined_text(SourceSpanText text, std::vector<EntryOutline> outline) {
  if (outline.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("too many Fluent entries");
  // IdEntry::text has 16 bits. With 65535 texts present the new number is 65535 and still fits;
  // one more is refused.
  if (lazy_texts_.size() > std::numeric_limits<std::uint16_t>::max()) throw std::length_error("too many Fluent texts");
  const auto number = static_cast<std::uint16_t>(lazy_texts_.size());
  outline.shrink_to_fit();  // kept for the bundle's life
  // Kept before any id points at it.
  lazy_texts_.reserve(lazy_texts_.size() + 1);
  lazy_texts_.push_back(std::make_unique<LazyText>(std::move(text), std::move(outline)));
  // Both parameters have been moved from, so the kept copies are read from here on. They sit on
  // the heap and do not move when lazy_texts_ grows.
  const LazyText& added = *lazy_texts_.back();
  const std::string_view all = added.text.text();
  std::vector<std::string> errors;
  entries_.reserve(entries_.size() + added.outline.size());
  for (std::uint32_t i = 0; i < added.outline.size(); ++i) {
    const EntryOutline& item = added.outline[i];
    IdEntry entry{item.term ? IdEntry::Kind::term : IdEntry::Kind::message};
    entry.has_value = item.has_value;
    entry.text = number;
    entry.index = i;
    // For a term `start` is at the hyphen: with "-brand" at offset 0 and an id_size of 5, the view
    // starts at 1 and reads "brand".
    const std::string_view id = all.substr(item.start + (item.term ? 1 : 0), item.id_size);
    // A refused entry stays in the outline, but no id leads to it, so it is not parsed.
    if (!entries_.insert(id, entry)) errors.push_back(override_error(item.term ? "term" : "message", id));
  }
  return errors;
}

std::optional<MessageSlot> FluentBundle::find_message(std::string_view id) const {
  const std::optional<std::uint32_t> index = entries_.find_index(id);
  if (!index || entries_.at(*index).kind != IdEntry::Kind::message) return std::nullopt;
  return MessageSlot{*index};
}

const Message* FluentBundle::get_message(std::string_view id) const {
  const IdEntry* entry = find(id);
  return entry && entry->kind == IdEntry::Kind::message ? message_of(*entry) : nullptr;
}

std::string FluentBundle::format_pattern(const Pattern& pattern, std::span<const FluentArgument> args,
                                         std::vector<std::string>& errors) const {
  std::string out;
  format_pattern_into(pattern, args, errors, out);
  return out;
}

void FluentBundle::format_pattern_into(const Pattern& pattern, std::span<const FluentArgument> args,
                                       std::vector<std::string>& errors, std::string& out) const {
  out.clear();
  // A lone text element needs no limits, cycle check or marks, so it is copied without setting up
  // a Resolver.
  if (pattern.elements.size() == 1) {
    if (const auto* text = std::get_if<TextElement>(&pattern.elements.front())) {
      out = text->value.text();
      return;
    }
  }
  // One allocation for the usual message instead of a few while it grows.
  out.reserve(128);
  // Entered like a reference, so that the formatted pattern is itself in active_ and a message
  // leading back to it is caught on the first return.
  Resolver(*this, args, errors).write_reference_pattern(pattern, out);
}

std::string describe_error_list(std::span<const std::string> errors) {
  constexpr std::size_t kShown = 10;
  std::string out;
  if (errors.empty()) return out;
  out += std::to_string(errors.size());
  out += errors.size() == 1 ? " error: " : " errors: ";
  const std::size_t shown = std::min(errors.size(), kShown);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i) out += "; ";
    out += errors[i];
  }
  // With 12 errors ten are shown, followed by "; and 2 more".
  if (errors.size() > shown) {
    out += "; and ";
    out += std::to_string(errors.size() - shown);
    out += " more";
  }
  return out;
}

}  // namespace velto::fluent
