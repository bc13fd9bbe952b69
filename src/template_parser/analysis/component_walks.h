#pragma once
// The two walks of the component analysis: finding `$component` calls with
// their initializers, and collecting the direct writes to the component
// scope inside one initializer.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "js/scope.h"
#include "js/visit.h"
#include "template_parser/analysis/identifier_range.h"

namespace velto::template_parser {

struct DestructuredField {
  std::string key;
  std::string local;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint32_t symbol = js::kNone;
};

struct ScopeBinding {
  std::string name;
  std::uint32_t symbol = js::kNone;
};

class ComponentCallFinder : public js::Visitor {
 public:
  std::vector<std::pair<std::uint64_t, std::uint64_t>> initializer_ranges;
  std::vector<DestructuredField> fields;
  std::vector<ScopeWrite> scope_writes;

 protected:
  bool enter(const js::Node& n) override;

 private:
  void analyze_component_initializer(const js::Node* expr);
  void analyze_function(const js::Node* fn, const js::Node* params, const js::Node* body);
};

// The fields of an initializer's first-parameter object pattern.
std::vector<DestructuredField> collect_destructured_fields(const js::Node* params);

// The binding that receives the `scope` field, if any.
std::optional<ScopeBinding> find_scope_binding(const js::Node* params);

class ScopeWriteCollector : public js::Visitor {
 public:
  explicit ScopeWriteCollector(ScopeBinding scope) : scope_(std::move(scope)) {}

  // Writes whose key starts at or after the first reassignment of the
  // scope binding are dropped.
  std::vector<ScopeWrite> take_writes();

 protected:
  bool enter(const js::Node& n) override;

 private:
  bool is_scope_reference(const js::Node* expr) const;
  void record_member_write(const js::Node& assignment, const js::Node* member);
  void record_object_assign_writes(const js::Node* object);
  bool is_object_assign_call(const js::Node& call) const;

  ScopeBinding scope_;
  bool cutoff_set_ = false;
  std::uint64_t cutoff_ = 0;
  std::vector<ScopeWrite> writes_;
};

}  // namespace velto::template_parser
