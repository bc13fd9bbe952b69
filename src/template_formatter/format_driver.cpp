#include "template_formatter/format_driver.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>

#include "template_formatter/document_projection.h"
#include "template_formatter/format_passes.h"
#include "template_formatter/memoized_python_bridge.h"
#include "template_formatter/projection_render.h"
#include "template_formatter/projection_spans.h"
#include "template_parser/parser/build_template.h"

namespace velto::template_formatter {

namespace {

// From this size a thread costs far less than the work it takes off the
// calling one.
#ifdef VELTO_FORMAT_CONCURRENT_SIZE
constexpr std::size_t kConcurrentSize = VELTO_FORMAT_CONCURRENT_SIZE;
#else
constexpr std::size_t kConcurrentSize = std::size_t{32} << 10;
#endif

FormatterError contract_error(const ProjectionError& error) {
  return invariant_error("formatted template changed the structural layout contract: " + error.display());
}

FormatStatus compare_contracts(const DocumentProjection& before, const DocumentProjection& after) {
  if (before == after) return std::nullopt;
  return contract_error(ProjectionError::changed(render_projection(before, RenderStyle::MultiLine, kMismatchRenderCap),
                                                 render_projection(after, RenderStyle::MultiLine, kMismatchRenderCap)));
}

}  // namespace

std::vector<std::pair<CommentKind, std::string_view>> canonical_comment_inventory(const CommentInventory& inventory) {
  std::vector<std::pair<CommentKind, std::string_view>> out;
  for (const auto& [key, entry] : inventory)
    if (entry.kind == CommentKind::TemplateComment || entry.kind == CommentKind::MarkupComment)
      out.emplace_back(entry.kind, entry.content);
  std::sort(out.begin(), out.end());
  return out;
}

FormatResult<std::vector<std::string_view>> collect_protected_bytes(const std::vector<ProtectedRange>& ranges,
                                                                    std::string_view text) {
  std::vector<std::string_view> out;
  out.reserve(ranges.size());
  for (const ProtectedRange& r : ranges) {
    if (!is_char_span(text, r.start, r.end))
      return source_invariant_error(r.start, r.end, "protected formatter range is not valid UTF-8 source");
    out.emplace_back(text.substr(r.start, r.end - r.start));
  }
  return out;
}

FormatStatus check_layout_contract(std::string_view source, std::string_view formatted) {
  auto before = build_contract_projection(source);
  if (!before.ok()) return contract_error(before.error());
  auto after = build_contract_projection(formatted);
  if (!after.ok()) return contract_error(after.error());
  return compare_contracts(before.value(), after.value());
}

FormatterError output_reparse_error(const template_parser::TemplateParseError& error) {
  return invariant_error("formatted template did not reparse: " + parse_error_display(error));
}

namespace {

// The parses of the texts the first run and the reproduction reach: each
// text the first run parses is kept until the next, so the reproduction,
// one step behind, takes it instead of parsing the same text again. All
// share one expression provider with the source's parse.
class LastParse {
 public:
  explicit LastParse(template_parser::lang::ProviderHandle provider) : provider_(std::move(provider)) {}

  FormatResult<SharedTemplate> operator()(const std::string& text) {
    if (tree_ && text == text_) return tree_;
    auto parsed = parse_pass_text(text, provider_);
    if (parsed.ok()) {
      text_ = text;
      tree_ = parsed.value();
    }
    return parsed;
  }

 private:
  template_parser::lang::ProviderHandle provider_;
  std::string text_;
  SharedTemplate tree_;
};

// Frees what it is given on a thread of its own (here, when no thread is to
// be had); the future waits for it.
template <class... T>
std::future<void> free_beside(T&&... owned) {
  try {
    return std::async(std::launch::async, [](std::decay_t<T>...) {}, std::forward<T>(owned)...);
  } catch (const std::system_error&) {
    return {};
  }
}

// The parses of the first run, handed in order to a reproduction on another
// thread. Tree counts are not atomic and the first run's parses share
// storage with each other through its expression provider: the
// reproduction only reads the trees it is handed (never copies or drops a
// counted piece of one), and each is kept here until the reproduction has
// let go of it, then freed on the first run's thread.
class ParseHandOff {
 public:
  // The first run parsed `text`, its k-th text. The parses the
  // reproduction has moved past go now, outside the lock.
  void publish(const std::string& text, const SharedTemplate& tree) {
    std::vector<Parse> passed;
    std::lock_guard lock(mutex_);
    for (; freed_ < released_; ++freed_) passed.push_back(std::move(parses_[freed_]));
    parses_.push_back(Parse{text, tree});
    ready_.notify_one();
  }
  // The first run parses no more texts.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ready_.notify_one();
  }
  // The reproduction is to end at its next step.
  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    ready_.notify_one();
  }
  bool stopped() {
    std::lock_guard lock(mutex_);
    return stopped_;
  }

  enum class Taken : std::uint8_t { Tree, Parse, Stop };
  // For the reproduction's k-th text: waits for the first run's k-th, and
  // gives its tree when the texts are equal (Parse: parse it yourself).
  Taken take(std::size_t k, const std::string& text, SharedTemplate& tree) {
    std::unique_lock lock(mutex_);
    // A run holds only the tree of its last text: the ones before it are
    // no longer read there.
    if (k > 1) released_ = std::max(released_, k - 1);
    ready_.wait(lock, [&] { return stopped_ || closed_ || parses_.size() > k; });
    if (stopped_) return Taken::Stop;
    if (parses_.size() <= k || parses_[k].text != text) return Taken::Parse;
    tree = parses_[k].tree;
    return Taken::Tree;
  }

  // After the join: the trees go on this thread.
  void drop() {
    std::lock_guard lock(mutex_);
    parses_.clear();
  }

 private:
  struct Parse {
    std::string text;
    SharedTemplate tree;
  };
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Parse> parses_;
  std::size_t released_ = 0, freed_ = 0;  // parses [0, released_) are let go
  bool closed_ = false, stopped_ = false;
};

// What the reproduction came to: its failure, or its text.
struct Reproduction {
  FormatStatus failed;
  std::string text;
};

// The reproduction, on a thread of its own: it plans the source afresh and
// takes each text's parse from the first run when it reaches the same text,
// else parses it with an expression provider of its own (the first run's is
// not to be shared between threads).
Reproduction reproduce(std::string_view source, const template_parser::Template& source_tree,
                       const PythonBridge& python, ParseHandOff& hand_off) {
  Reproduction out;
  FormatRun again(python);
  out.failed = again.begin(source, source_tree);
  template_parser::lang::ProviderHandle own;
  std::size_t parsed = 0;
  bool stopped = false;
  const PassParser parser = [&](const std::string& text) -> FormatResult<SharedTemplate> {
    SharedTemplate tree;
    switch (hand_off.take(parsed++, text, tree)) {
      case ParseHandOff::Taken::Tree:
        return tree;
      case ParseHandOff::Taken::Stop:
        stopped = true;
        return invariant_error("stopped");
      case ParseHandOff::Taken::Parse:
        break;
    }
    if (!own) own = pass_text_provider();
    return parse_pass_text(text, own);
  };
  while (!out.failed && !again.done() && !hand_off.stopped()) out.failed = again.step(parser);
  if (stopped || (!out.failed && !again.done())) return {};
  if (!out.failed) out.text = std::move(again.result().text);
  return out;
}

// Stops and joins the reproduction on every way out, before the trees it
// reads are freed (declared after them).
class ReproductionJoin {
 public:
  ReproductionJoin(ParseHandOff& hand_off, std::future<Reproduction>& beside)
      : hand_off_(hand_off), beside_(beside) {}
  ReproductionJoin(const ReproductionJoin&) = delete;
  ReproductionJoin& operator=(const ReproductionJoin&) = delete;
  ~ReproductionJoin() {
    if (!beside_.valid()) return;
    hand_off_.stop();
    beside_.wait();
  }

 private:
  ParseHandOff& hand_off_;
  std::future<Reproduction>& beside_;
};

}  // namespace

FormatResult<std::string> format_and_verify(std::string_view source, const PythonBridge& python) {
  return format_and_verify(source, python, kConcurrentSize);
}

FormatResult<std::string> format_and_verify(std::string_view source, const PythonBridge& python,
                                            std::size_t concurrent_size) {
  // 1. First run and 2. reproduction. With a Python formatter whose answers
  // depend on nothing but the question, the reproduction of a large template
  // runs on a thread of its own a step behind the first run, taking the
  // first run's parse of every text both reach; where no thread is to be
  // had, a pass of each in turn, sharing those parses. With any other
  // formatter, one after the other, as it would see them. The first run
  // remembers what it learns of the Python formatter for the second pass;
  // the reproduction plans and asks the Python formatter afresh. A failure
  // of the first run comes before any of the reproduction.
  const auto provider = pass_text_provider();
  auto source_tree = template_parser::parse_template_with(source, provider);
  if (!source_tree.ok()) return reparse_failure_to_format_error(source_tree.error());
  const bool large = source.size() >= concurrent_size;
  // The source's contract projection, for the third stage: on a large
  // template it is built on a thread of its own while the runs go on, and
  // read only after them, so no failure changes place. It reads the source
  // and its tree and copies nothing out of the tree that shares storage.
  PythonProjectionMemo python_projections;
  const auto project_source = [&] { return project_document(source, source_tree.value(), &python_projections); };
  std::future<ProjectionResult<DocumentProjection>> source_projection;  // joined before the tree goes
  if (large) {
    try {
      source_projection = std::async(std::launch::async, project_source);
    } catch (const std::system_error&) {
      // No thread to be had: built in turn below.
    }
  }
  ParseHandOff hand_off;
  std::future<Reproduction> beside;
  const ReproductionJoin join(hand_off, beside);
  const bool pure = python.answers_are_pure();
  if (pure && large) {
    try {
      beside = std::async(std::launch::async, [&] { return reproduce(source, source_tree.value(), python, hand_off); });
    } catch (const std::system_error&) {
      // No thread to be had: in turn below.
    }
  }
  const MemoizedPythonBridge memo(python);
  std::optional<FormatRun> first;
  first.emplace(memo);
  if (auto st = first->begin(source, source_tree.value())) return std::move(*st);
  Reproduction again;
  if (beside.valid()) {
    const PassParser parser = [&](const std::string& text) {
      auto parsed = parse_pass_text(text, provider);
      if (parsed.ok()) hand_off.publish(text, parsed.value());
      return parsed;
    };
    while (!first->done())
      if (auto st = first->step(parser)) return std::move(*st);
    hand_off.close();
  } else {
    std::optional<FormatRun> in_turn;
    const auto begin_again = [&] {
      in_turn.emplace(python);
      again.failed = in_turn->begin(source, source_tree.value());
    };
    LastParse parse(provider);
    const PassParser parser = std::ref(parse);
    if (pure) begin_again();
    while (!first->done()) {
      if (auto st = first->step(parser)) return std::move(*st);
      if (pure && !again.failed && !in_turn->done()) again.failed = in_turn->step(parser);
    }
    if (!pure) begin_again();
    while (!again.failed && !in_turn->done()) again.failed = in_turn->step(parser);
    if (!again.failed) again.text = std::move(in_turn->result().text);
  }
  // The runs' memos go before the checks, which build their own.
  FormatPassResult run = std::move(first->result());
  first.reset();
  std::string formatted = std::move(run.text);
  // When no pass changed the text, the first plan is the output plan.
  const bool changed_by_a_pass = run.final_tree != nullptr;
  StructuralPlan first_plan_kept;
  if (changed_by_a_pass) first_plan_kept = std::move(run.first_plan);

  // 3. Contract, on the parse of the formatted text that ended the first
  // run (the source's own when no pass changed it). A projection depends
  // on nothing but the text and its parse, and a parse on nothing but its
  // text: a formatted text equal to the source has the source's projection,
  // so only building it can fail. While a reproduction runs beside, it is
  // built now and reported after the reproduction's outcome.
  std::future<void> freeing;
  std::optional<ProjectionResult<DocumentProjection>> source_projected;
  const auto contract = [&]() -> FormatStatus {
    auto before = source_projected            ? std::move(*source_projected)
                  : source_projection.valid() ? source_projection.get()
                                              : project_source();
    if (!before.ok()) return contract_error(before.error());
    std::optional<ProjectionResult<DocumentProjection>> after;
    if (formatted != source) {
      const template_parser::Template& output_tree = run.final_tree ? *run.final_tree : source_tree.value();
      after.emplace(project_document(formatted, output_tree, &python_projections));
      if (!after->ok()) return contract_error(after->error());
      if (auto st = compare_contracts(before.value(), after->value())) return st;
    }
    // Projections hold strings only, nothing of the trees: a large
    // template's are freed beside the checks that follow.
    if (large) freeing = free_beside(std::move(before), std::move(after), std::move(python_projections));
    return std::nullopt;
  };
  FormatStatus contract_failed;
  const bool contract_first = beside.valid();
  if (contract_first) {
    // The output's projection is built on a thread of its own (in turn when
    // none is to be had) while this one joins the reproduction and frees the
    // trees that nothing reads any more: the source's, once its projection
    // is built, and those of the texts before the last. The projection only
    // reads the last tree, whose storage outlives those frees, and the frees
    // stay on the thread whose allocator made the trees.
    source_projected.emplace(source_projection.valid() ? source_projection.get() : project_source());
    std::future<FormatStatus> output_contract;
    try {
      output_contract = std::async(std::launch::async, contract);
    } catch (const std::system_error&) {
      contract_failed = contract();
    }
    again = beside.get();
    hand_off.drop();
    if (run.final_tree) source_tree = template_parser::Template{};
    if (output_contract.valid()) contract_failed = output_contract.get();
  }
  if (again.failed)
    return invariant_error("formatter could not reproduce its edit plan during verification: " +
                           again.failed->message);
  if (again.text != formatted)
    return invariant_error("formatted template does not match the deterministic structural edit plan");
  if (!contract_first) contract_failed = contract();
  if (contract_failed) return std::move(*contract_failed);
  // The syntax trees are done with; the plans stay.
  run.final_tree.reset();
  hand_off.drop();
  source_tree = template_parser::Template{};

  // 4. Reparse: the first run parsed the formatted text. 5. Output plan: the
  // plan of that parse, which ended the first run.
  StructuralPlan& out_plan = run.final_plan;
  const StructuralPlan& first_plan = changed_by_a_pass ? first_plan_kept : out_plan;

  // 6. Comment inventory.
  if (canonical_comment_inventory(first_plan.comment_inventory) !=
      canonical_comment_inventory(out_plan.comment_inventory))
    return invariant_error("formatted template changed the canonical markup comment inventory");

  // 7. Protected bytes.
  auto protected_before = collect_protected_bytes(first_plan.protected_ranges, source);
  if (!protected_before.ok()) return std::move(protected_before.error());
  auto protected_after = collect_protected_bytes(out_plan.protected_ranges, formatted);
  if (!protected_after.ok()) return std::move(protected_after.error());
  if (protected_before.value() != protected_after.value())
    return invariant_error("formatted template changed protected suppression bytes");

  // 8. Verbatim bodies.
  if (first_plan.verbatim_bodies != out_plan.verbatim_bodies)
    return invariant_error("formatted template changed a verbatim body");

  // 9. Second pass: a run on the formatted text, whose first plan is the
  // output plan.
  auto second = continue_format_passes(formatted, std::move(out_plan), memo);
  if (!second.ok()) return invariant_error("formatted template failed its second pass: " + second.error().message);
  if (second.value() != formatted) return invariant_error("formatted template was not byte-idempotent");

  return formatted;
}

}  // namespace velto::template_formatter
