// FluentBundle: the message runtime of one language. Functions, messages
// and terms share one id space (a term under its name without the hyphen);
// a taken id is never replaced. Once built, a bundle is only read, so any
// number of threads may format in it at once.
#pragma once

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

  // The message of that id; null for an unknown id, a term or a function.
  const Message* get_message(std::string_view id) const;
  bool has_message(std::string_view id) const { return get_message(id) != nullptr; }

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

  struct IdEntry {
    enum class Kind : unsigned char { function, message, term } kind = Kind::function;
    std::uint32_t function = 0;
    const Message* message = nullptr;
    const Term* term = nullptr;
  };
  const IdEntry* find(std::string_view id) const;
  // The function of that name; null when the id is not a function.
  const FluentFunction* find_function(std::string_view name) const;

  std::string language_;
  bool use_isolating_ = true;
  PluralCategoryFn plural_;
  std::vector<FluentFunction> functions_;
  std::deque<std::string> function_names_;  // beside functions_; never moves its strings
  std::vector<std::shared_ptr<const Resource>> resources_;
  // Keyed by views of function_names_ and of the resources' own texts,
  // which live as long as the bundle: no copy of every id.
  IdTable<IdEntry> entries_;
};

// "N error(s): first; second; …" showing the first 10 messages, then
// "; and K more". Empty for an empty list.
std::string describe_error_list(std::span<const std::string> errors);

}  // namespace velto::fluent
