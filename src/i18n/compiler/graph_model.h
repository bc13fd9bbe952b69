// The records of one catalog graph compile: the checked catalogs, the graph
// the package checks build from them, output keys, the candidate selection
// of one output in one locale and the compiler cache. Everything lives for
// one compile except the cache values, which a compiler keeps between
// compiles and shares read-only with the graph.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "i18n/artifact/compile_result.h"
#include "i18n/catalog/catalog_check.h"
#include "i18n/catalog/checked_catalog.h"
#include "i18n/error/i18n_error.h"
#include "i18n/request/compile_request.h"

namespace velto::i18n {

// One compiled output: a message's value, or one of its attributes.
struct OutputKey {
  std::string message_id;
  std::optional<std::string> attribute;  // without the leading "."

  // By id, then no attribute before any attribute, then attribute.
  friend auto operator<=>(const OutputKey&, const OutputKey&) = default;
  friend bool operator==(const OutputKey&, const OutputKey&) = default;
};

// "id", or "id.attribute".
std::string output_name(const OutputKey& key);

// For hash maps keyed by output.
struct OutputKeyHash {
  std::size_t operator()(const OutputKey& key) const {
    const std::size_t id = std::hash<std::string_view>{}(key.message_id);
    return key.attribute ? id ^ (std::hash<std::string_view>{}(*key.attribute) * 31 + 1) : id;
  }
};

using Fallbacks = std::map<std::string, std::vector<std::string>>;

// Hashes std::string and std::string_view alike, for lookups by view.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The whole-graph state that the package and ownership checks build and
// every later step reads.
struct CatalogGraph {
  // Linked catalogs first, then the authored ones in cache order (package,
  // locale, precedence, layer, path). A catalog index points in here.
  std::vector<CheckedCatalog> catalogs;
  std::map<std::string, PackageSpec, std::less<>> packages;
  std::map<std::string, std::string, std::less<>> owners;  // public message id -> package
  Fallbacks fallbacks;
  // Message id -> indexes of the catalogs whose parse defines it, in list
  // order (index_definitions): lookups by id stay linear in the graph.
  // Beside each index, the message in that catalog's parse, so the lookups
  // of every output and locale skip the parse's ordered map.
  struct Definitions {
    std::vector<std::size_t> catalogs;
    std::vector<const fluent::Message*> messages;  // parallel to catalogs
    // The owner package's name (a value of `owners`) when the id was
    // public as the index was built: the lookups of every output and
    // locale then skip the ordered map.
    const std::string* owner = nullptr;

    // The message in catalog `index`, or nullptr.
    const fluent::Message* message_in(std::size_t index) const {
      for (std::size_t at = 0; at < catalogs.size() && at < messages.size(); ++at) {
        if (catalogs[at] == index) return messages[at];
      }
      return nullptr;
    }
  };
  std::unordered_map<std::string, Definitions, TextHash, std::equal_to<>> definitions;
  // Public output -> its owner-source catalog (index_public_outputs), for
  // the lookups of every locale; other keys are looked up from scratch.
  std::unordered_map<OutputKey, std::size_t, OutputKeyHash> output_sources;

  // The catalogs that define `message_id`, or an empty list.
  const std::vector<std::size_t>& defining_catalogs(std::string_view message_id) const {
    static const std::vector<std::size_t> kNone;
    const auto found = definitions.find(message_id);
    return found == definitions.end() ? kNone : found->second.catalogs;
  }
  // The same with their messages, or nullptr.
  const Definitions* definitions_of(std::string_view message_id) const {
    const auto found = definitions.find(message_id);
    return found == definitions.end() ? nullptr : &found->second;
  }

  // The package owning public message `message_id`, or nullptr.
  const std::string* owner_of(std::string_view message_id) const;

  // Message `message_id` in the parse of catalog `index`, or nullptr; from
  // the parse itself while `definitions` is not built.
  const fluent::Message* find_message(std::size_t index, std::string_view message_id) const;

  // nullptr when the index is out of range (an internal fault, which the
  // caller reports with internal_graph_error).
  const CheckedCatalog* catalog(std::size_t index) const {
    return index < catalogs.size() ? &catalogs[index] : nullptr;
  }
};

// Fills `definitions` from `catalogs` and `owners`.
void index_definitions(CatalogGraph& graph);
// Frees `definitions` and `output_sources` once no lookup by id or output
// is left to make.
void release_lookup_indexes(CatalogGraph& graph);

// Output key -> catalog index, in ascending key order, as a map gives them.
// A selection holds one or a few, and one is made per output and locale:
// a sorted array takes one allocation where a tree took one per key.
class SelectedDefinitions {
 public:
  using value_type = std::pair<OutputKey, std::size_t>;
  using const_iterator = std::vector<value_type>::const_iterator;

  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

  const_iterator find(const OutputKey& key) const {
    const const_iterator at = lower_bound(key);
    return at != items_.end() && at->first == key ? at : items_.end();
  }
  bool contains(const OutputKey& key) const { return find(key) != items_.end(); }
  // As std::map::emplace: a key already in keeps its index.
  bool emplace(const OutputKey& key, std::size_t index) {
    const const_iterator at = lower_bound(key);
    if (at != items_.end() && at->first == key) return false;
    items_.emplace(at, key, index);
    return true;
  }
  // Inserts the key or sets its index.
  void assign(const OutputKey& key, std::size_t index) {
    const const_iterator at = lower_bound(key);
    if (at != items_.end() && at->first == key) {
      items_[static_cast<std::size_t>(at - items_.begin())].second = index;
    } else {
      items_.emplace(at, key, index);
    }
  }
  friend bool operator==(const SelectedDefinitions&, const SelectedDefinitions&) = default;

 private:
  const_iterator lower_bound(const OutputKey& key) const {
    return std::lower_bound(items_.begin(), items_.end(), key,
                            [](const value_type& item, const OutputKey& k) { return item.first < k; });
  }
  std::vector<value_type> items_;
};

// What the candidate selection yields for one output in one locale.
struct CandidateSelection {
  std::string locale;  // the bundle locale
  SelectedDefinitions definitions;
  std::set<std::pair<std::size_t, std::string>> private_terms;  // (catalog index, term id without "-")
};

// I18N_INTERNAL_GRAPH: a key or index that the graph's own invariants say
// is present was not. Never an input error, never an abort.
I18nError internal_graph_error(std::string message);

}  // namespace velto::i18n
