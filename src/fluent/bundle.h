// FluentBundle: the message runtime of one language. Functions, messages
// and terms share one id space (a term under its name without the hyphen);
// a taken id is never replaced. Once built, a bundle is only read (but for
// the first parse of an outlined entry, which a lock guards), so any number
// of threads may format in it at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fluent/ast.h"
#include "fluent/id_table.h"
#include "fluent/parser.h"
#include "fluent/runtime_value.h"

namespace velto::fluent {

// At most this many placeables (nested ones included) are expanded in one
// format call; the next one aborts the call with an error. This bounds both
// the work of references that fan out and the depth of reference chains.
inline constexpr std::size_t kMaxExpandedPlaceables = 100;

// The plural category ("zero", "one", "two", "few", "many", "other") of a
// number written as decimal text, for selects on numbers; nullopt when the
// rules cannot tell.
using PluralCategoryFn = std::function<std::optional<std::string>(std::string_view number_text)>;

// A message found by id once and reached again through message_at without
// hashing the id (a manifest keeps one per output). Only the bundle that
// gave it may take it.
struct MessageSlot {
  std::uint32_t index = 0;
};

class FluentBundle {
 public:
  explicit FluentBundle(std::string language);
  FluentBundle(const FluentBundle&) = delete;
  FluentBundle& operator=(const FluentBundle&) = delete;
  // Not noexcept: moving the deque of function names allocates, and a
  // bundle is moved between threads whose failures must reach the caller.
  FluentBundle(FluentBundle&&);
  FluentBundle& operator=(FluentBundle&&);
  ~FluentBundle();

  const std::string& language() const { return language_; }

  // Wrapping each placeable of a pattern with more than one element in
  // U+2068 … U+2069. On by default.
  void set_use_isolating(bool on) { use_isolating_ = on; }
  bool use_isolating() const { return use_isolating_; }

  // Without rules every number selects its "other" variant.
  void set_plural_category(PluralCategoryFn fn) { plural_ = std::move(fn); }

  // False (and nothing changes) when the name is already taken.
  bool add_function(std::string name, FluentFunction fn);

  // Adds every message and term; an entry whose id is taken is skipped and
  // reported: "Attempt to override an existing message: \"id\"" (or term).
  // Junk and comments are ignored.
  std::vector<std::string> add_resource(std::shared_ptr<const Resource> resource);

  // The same for a whole text that outline_ftl_source read without errors
  // (`outline` is its result's entries), keeping the text and the outline
  // instead of a tree: each entry is parsed when a lookup first needs it and
  // kept for the bundle's life, in one arena of the text's.
  std::vector<std::string> add_outlined_text(SourceSpanText text, std::vector<EntryOutline> outline);

  // The message of that id; null for an unknown id, a term or a function.
  const Message* get_message(std::string_view id) const;
  bool has_message(std::string_view id) const { return find_message(id).has_value(); }

  // The same in two steps: the lookup, which parses nothing, then the
  // message (null only when an outlined entry fails to parse again).
  std::optional<MessageSlot> find_message(std::string_view id) const;
  const Message* message_at(MessageSlot slot) const { return message_of(entries_.at(slot.index)); }
  // Whether it has a value, known without its nodes.
  bool message_has_value(MessageSlot slot) const { return entries_.at(slot.index).has_value; }

  // Formats a pattern of this bundle's messages with the arguments; every
  // problem is appended to `errors`, and a call with errors gives a text that
  // only shows where they were.
  std::string format_pattern(const Pattern& pattern, std::span<const FluentArgument> args,
                             std::vector<std::string>& errors) const;
  // The same into `out`, which is cleared first (a caller may reuse it).
  void format_pattern_into(const Pattern& pattern, std::span<const FluentArgument> args,
                           std::vector<std::string>& errors, std::string& out) const;

 private:
  friend class Resolver;

  struct LazyText;
  struct IdEntry {
    enum class Kind : unsigned char { function, message, term } kind = Kind::function;
    bool has_value = false;   // of a message
    std::uint16_t text = 0;   // an outlined entry's place in lazy_texts_
    std::uint32_t index = 0;  // the function's, or an outlined entry's in its text
    // The Message or Term. An outlined entry's is null until it is built,
    // then set once; it is read and set through std::atomic_ref.
    mutable const void* node = nullptr;
  };
  const IdEntry* find(std::string_view id) const;
  // The nodes of a message or term entry (built now when outlined and not
  // yet built); null when they do not parse again.
  const void* node_of(const IdEntry& entry) const {
    const void* node = std::atomic_ref<const void*>(entry.node).load(std::memory_order_acquire);
    return node != nullptr ? node : build_node(entry);
  }
  const void* build_node(const IdEntry& entry) const;
  const Message* message_of(const IdEntry& entry) const { return static_cast<const Message*>(node_of(entry)); }
  const Term* term_of(const IdEntry& entry) const { return static_cast<const Term*>(node_of(entry)); }
  // The function of that name; null when the id is not a function.
  const FluentFunction* find_function(std::string_view name) const;

  std::string language_;
  bool use_isolating_ = true;
  PluralCategoryFn plural_;
  std::vector<FluentFunction> functions_;
  std::deque<std::string> function_names_;  // beside functions_; never moves its strings
  std::vector<std::shared_ptr<const Resource>> resources_;
  std::vector<std::unique_ptr<LazyText>> lazy_texts_;  // the outlined texts, each with its lock
  // Keyed by views of function_names_ and of the resources' and outlined
  // texts, which live as long as the bundle: no copy of every id.
  IdTable<IdEntry> entries_;
};

// "N error(s): first; second; …" showing the first 10 messages, then
// "; and K more". Empty for an empty list.
std::string describe_error_list(std::span<const std::string> errors);

}  // namespace velto::fluent
