#include "template_formatter/format_driver.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>

#include "crypto/sha256.h"
#include "platform/free_pages.h"
#include "platform/large_stack.h"
#include "platform/worker_thread.h"
#include "template_formatter/document_projection.h"
#include "template_formatter/format_passes.h"
#include "template_formatter/memoized_python_bridge.h"
#include "template_formatter/projection_encoding.h"
#include "template_formatter/projection_render.h"
#include "template_formatter/projection_spans.h"
#include "template_parser/parser/build_template.h"
#include "template_parser/stack_need.h"

namespace velto::template_formatter {

namespace {

// From this size a thread costs far less than the work it takes off the
// calling one.
#ifdef VELTO_FORMAT_CONCURRENT_SIZE
constexpr std::size_t kConcurrentSize = VELTO_FORMAT_CONCURRENT_SIZE;
#else
constexpr std::size_t kConcurrentSize = std::size_t{32} << 10;
#endif

// From this size a format frees tens of MB: the pages it leaves free go
// back to the system (a walk of some milliseconds), else the allocator
// keeps them, and the next large format lays its memory beside them.
constexpr std::size_t kReleaseSize = std::size_t{256} << 10;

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

// Frees what it is given on `thread` (here, when no thread is to be had);
// the thread's owner waits for it.
template <class... T>
void free_beside(platform::WorkerThread& thread, T&&... owned) {
  auto held = std::make_shared<std::tuple<std::decay_t<T>...>>(std::forward<T>(owned)...);
  // When the thread is not started, the work and so the last hold go here.
  thread.start([held = std::move(held)]() mutable { held.reset(); });
}

// The parses of the first run, handed in order to a reproduction on another
// thread. Tree counts are not atomic and the first run's parses share
// storage with each other through its expression provider: the
// reproduction only reads the trees it is handed (never copies or drops a
// counted piece of one), and each is kept here until the reproduction has
// let go of it, then freed on the first run's thread. A text is known here
// by its digest: a copy would be one more text held at the peak.
class ParseHandOff {
 public:
  // The first run parsed `text`, its k-th text. The parses the
  // reproduction has moved past go now, outside the lock.
  void publish(const std::string& text, const SharedTemplate& tree) {
    const crypto::Sha256Digest digest = crypto::sha256(text);
    std::vector<Parse> passed;
    std::lock_guard lock(mutex_);
    for (; freed_ < released_; ++freed_) passed.push_back(std::move(parses_[freed_]));
    parses_.push_back(Parse{text.size(), digest, tree});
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
    const crypto::Sha256Digest digest = crypto::sha256(text);
    std::unique_lock lock(mutex_);
    // A run holds only the tree of its last text: the ones before it are
    // no longer read there.
    if (k > 1) released_ = std::max(released_, k - 1);
    ready_.wait(lock, [&] { return stopped_ || closed_ || parses_.size() > k; });
    if (stopped_) return Taken::Stop;
    if (parses_.size() <= k || parses_[k].size != text.size() || parses_[k].digest != digest) return Taken::Parse;
    tree = parses_[k].tree;
    return Taken::Tree;
  }

  // The reproduction has planned the source, and reads its tree no more
  // (signalled on every way out of that plan).
  class BeginSignal {
   public:
    explicit BeginSignal(ParseHandOff& hand_off) : hand_off_(hand_off) {}
    BeginSignal(const BeginSignal&) = delete;
    BeginSignal& operator=(const BeginSignal&) = delete;
    ~BeginSignal() {
      std::lock_guard lock(hand_off_.mutex_);
      hand_off_.begun_ = true;
      hand_off_.ready_.notify_all();
    }

   private:
    ParseHandOff& hand_off_;
  };
  // Waits until the reproduction has planned the source (or is stopped).
  void wait_begun() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return begun_ || stopped_; });
  }

  // After the join: the trees go on this thread.
  void drop() {
    std::lock_guard lock(mutex_);
    parses_.clear();
  }

 private:
  struct Parse {
    std::size_t size = 0;
    crypto::Sha256Digest digest{};
    SharedTemplate tree;
  };
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Parse> parses_;
  std::size_t released_ = 0, freed_ = 0;  // parses [0, released_) are let go
  bool closed_ = false, stopped_ = false, begun_ = false;
};

// What the reproduction came to: its failure, or its text.
struct Reproduction {
  FormatStatus failed;
  std::string text;
};

// The reproduction, on a thread of its own: it plans the source afresh and
// takes each text's parse from the first run when it reaches the same text,
// else parses it with an expression provider of its own (the first run's is
// not to be shared between threads). It walks every item of every plan
// afresh, so it checks the walks the first run took from its last plan, and
// holds no trail or last plan beside the first run's.
Reproduction reproduce(std::string_view source, const template_parser::Template& source_tree,
                       const PythonBridge& python, ParseHandOff& hand_off) {
  Reproduction out;
  FormatRun again(python, FirstPlanKept::None, Walks::Fresh);
  {
    const ParseHandOff::BeginSignal began(hand_off);
    out.failed = again.begin(source, source_tree);
  }
  template_parser::lang::ProviderHandle own;
  std::size_t parsed = 0;
  bool stopped = false;
  const PassParser parser = [&](const std::string& text) -> FormatResult<SharedTemplate> {
    SharedTemplate tree;
    switch (hand_off.take(parsed++, text, tree)) {
      case ParseHandOff::Taken::Tree: return tree;
      case ParseHandOff::Taken::Stop: stopped = true; return invariant_error("stopped");
      case ParseHandOff::Taken::Parse: break;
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
  ReproductionJoin(ParseHandOff& hand_off, platform::AsyncValue<Reproduction>& beside)
      : hand_off_(hand_off), beside_(beside) {}
  ReproductionJoin(const ReproductionJoin&) = delete;
  ReproductionJoin& operator=(const ReproductionJoin&) = delete;
  ~ReproductionJoin() {
    if (!beside_.started()) return;
    hand_off_.stop();
    beside_.wait();
  }

 private:
  ParseHandOff& hand_off_;
  platform::AsyncValue<Reproduction>& beside_;
};

// One verification of a formatted template: a set-up that parses the source
// and starts the threads the work is spread over, then the stages in order,
// the first failure ending it. The members are declared in the order their
// lifetimes nest, so that every way out stops and joins the reproduction
// before the trees it reads go, and the source's projection before the
// source's tree. The source's projection is held as its encoding only, from
// when it is built to the contract check; only a mismatch builds it again.
class Verification {
 public:
  // `source_tree` is the parse of `source` with `provider`.
  Verification(std::string_view source, const PythonBridge& python, std::size_t concurrent_size,
               const VerificationBridge* bridge, template_parser::lang::ProviderHandle provider,
               template_parser::Result<template_parser::Template>&& source_tree)
      : source_(source),
        python_(python),
        bridge_(bridge),
        provider_(std::move(provider)),
        source_tree_(std::move(source_tree)),
        large_(source.size() >= concurrent_size),
        join_(hand_off_, beside_),
        memo_(python) {}
  Verification(const Verification&) = delete;
  Verification& operator=(const Verification&) = delete;

  FormatResult<std::string> run() {
    using Stage = FormatStatus (Verification::*)();
    static constexpr Stage kStages[] = {
        &Verification::first_run,       &Verification::reproduction,      &Verification::contract,
        &Verification::output_plans,    &Verification::comment_inventory, &Verification::protected_bytes,
        &Verification::verbatim_bodies, &Verification::second_pass,
    };
    if (auto st = set_up()) return std::move(*st);
    for (const Stage stage : kStages)
      if (auto failed = (this->*stage)()) return std::move(*failed);
    return std::move(formatted_);
  }

 private:
  // With a Python formatter whose answers depend on nothing but the
  // question, the reproduction of a large template runs on a thread of its
  // own a step behind the first run, taking the first run's parse of every
  // text both reach; where no thread is to be had, a pass of each in turn,
  // sharing those parses. With any other formatter, one after the other, as
  // it would see them. The source's contract projection is built on a
  // thread of its own too on a large template, and read only after the
  // runs, so no failure changes place; it reads the source and its tree and
  // copies nothing out of the tree that shares storage. It is encoded there,
  // and only the encoding is kept.
  FormatStatus set_up() {
    if (!source_tree_.ok()) return reparse_failure_to_format_error(source_tree_.error());
    // Where no thread is to be had, the projection is built in turn by the
    // contract.
    if (large_) source_projection_.start([this] { return project_source(); });
    pure_ = python_.answers_are_pure();
    // Where no thread is to be had: in turn.
    if (pure_ && large_) beside_.start([this] { return reproduce(source_, source_tree_.value(), python_, hand_off_); });
    return std::nullopt;
  }

  // The first run, to its end. It remembers what it learns of the Python
  // formatter for the second pass. In turn, a pure formatter's reproduction
  // takes a pass after each of its passes; a failure of the first run comes
  // before any of the reproduction.
  FormatStatus first_run() {
    first_.emplace(memo_, FirstPlanKept::Compared);
    if (auto st = first_->begin(source_, source_tree_.value())) return st;
    if (beside_.started()) {
      const PassParser parser = [this](const std::string& text) {
        release_source_tree();
        auto parsed = parse_pass_text(text, provider_);
        if (parsed.ok()) hand_off_.publish(text, parsed.value());
        return parsed;
      };
      while (!first_->done())
        if (auto st = first_->step(parser)) return st;
      hand_off_.close();
      return std::nullopt;
    }
    last_parse_.emplace(provider_);
    const PassParser parser = std::ref(*last_parse_);
    if (pure_) begin_in_turn();
    while (!first_->done()) {
      if (auto st = first_->step(parser)) return st;
      if (pure_ && !again_.failed && !in_turn_->done()) again_.failed = in_turn_->step(parser);
    }
    return std::nullopt;
  }

  // The reproduction plans and asks the Python formatter afresh, and must
  // come to the same text.
  FormatStatus reproduction() {
    if (beside_.started()) {
      take_first_result();
      join_beside_contract();
    } else {
      finish_in_turn();
      take_first_result();
    }
    if (again_.failed)
      return invariant_error("formatter could not reproduce its edit plan during verification: " +
                             again_.failed->message);
    if (again_.text != formatted_)
      return invariant_error("formatted template does not match the deterministic structural edit plan");
    return std::nullopt;
  }

  // The contract (unless it was checked beside the reproduction); then the
  // syntax trees are done with, and the plans stay.
  FormatStatus contract() {
    if (!contract_first_) contract_failed_ = check_contract();
    if (contract_failed_) return std::move(*contract_failed_);
    run_.final_tree.reset();
    hand_off_.drop();
    source_tree_ = template_parser::Template{};
    return std::nullopt;
  }

  // The reparse and the output plan: the first run parsed the formatted
  // text and planned that parse last.
  FormatStatus output_plans() {
    out_plan_ = &run_.final_plan;
    first_plan_ = changed_by_a_pass_ ? &first_plan_kept_ : out_plan_;
    if (bridge_) bridge_->output_plan(*out_plan_);
    return std::nullopt;
  }

  FormatStatus comment_inventory() {
    if (canonical_comment_inventory(first_plan_->comment_inventory) !=
        canonical_comment_inventory(out_plan_->comment_inventory))
      return invariant_error("formatted template changed the canonical markup comment inventory");
    return std::nullopt;
  }

  FormatStatus protected_bytes() {
    auto protected_before = collect_protected_bytes(first_plan_->protected_ranges, source_);
    if (!protected_before.ok()) return std::move(protected_before.error());
    auto protected_after = collect_protected_bytes(out_plan_->protected_ranges, formatted_);
    if (!protected_after.ok()) return std::move(protected_after.error());
    if (protected_before.value() != protected_after.value())
      return invariant_error("formatted template changed protected suppression bytes");
    return std::nullopt;
  }

  FormatStatus verbatim_bodies() {
    if (first_plan_->verbatim_bodies != out_plan_->verbatim_bodies)
      return invariant_error("formatted template changed a verbatim body");
    return std::nullopt;
  }

  // A run on the formatted text, whose first plan is the output plan.
  FormatStatus second_pass() {
    auto second = continue_format_passes(formatted_, std::move(*out_plan_), memo_);
    if (!second.ok()) return invariant_error("formatted template failed its second pass: " + second.error().message);
    if (second.value() != formatted_) return invariant_error("formatted template was not byte-idempotent");
    return std::nullopt;
  }

  // A pass changed the source, so the output is projected from a tree of
  // its own: once the reproduction has planned the source and its
  // projection is built, nothing reads the source's tree any more, and it
  // goes before the next text is parsed, on the thread that parsed it.
  void release_source_tree() {
    if (source_released_) return;
    source_released_ = true;
    hand_off_.wait_begun();
    source_projected_.emplace(source_projection_.started() ? source_projection_.get() : project_source());
    source_tree_ = template_parser::Template{};
  }

  void begin_in_turn() {
    in_turn_.emplace(python_, FirstPlanKept::None, Walks::Fresh);
    again_.failed = in_turn_->begin(source_, source_tree_.value());
  }

  // The rest of the reproduction in turn; its run and parses go after it.
  void finish_in_turn() {
    const PassParser parser = std::ref(*last_parse_);
    if (!pure_) begin_in_turn();
    while (!again_.failed && !in_turn_->done()) again_.failed = in_turn_->step(parser);
    if (!again_.failed) again_.text = std::move(in_turn_->result().text);
    last_parse_.reset();
    in_turn_.reset();
  }

  // The runs' memos go before the checks, which build their own. When no
  // pass changed the text, the first plan is the output plan.
  void take_first_result() {
    run_ = std::move(first_->result());
    first_.reset();
    formatted_ = std::move(run_.text);
    changed_by_a_pass_ = run_.final_tree != nullptr;
    if (changed_by_a_pass_) first_plan_kept_ = std::move(run_.first_plan);
  }

  // The output's projection is built on a thread of its own (in turn when
  // none is to be had) while this one joins the reproduction and frees the
  // trees that nothing reads any more: the source's, once its projection is
  // built, and those of the texts before the last. The projection only
  // reads the last tree, whose storage outlives those frees, and the frees
  // stay on the thread whose allocator made the trees. Its outcome is
  // reported after the reproduction's.
  void join_beside_contract() {
    contract_first_ = true;
    if (!source_projected_)
      source_projected_.emplace(source_projection_.started() ? source_projection_.get() : project_source());
    platform::AsyncValue<FormatStatus> output_contract;
    if (!output_contract.start([this] { return check_contract(); })) contract_failed_ = check_contract();
    again_ = beside_.get();
    hand_off_.drop();
    if (run_.final_tree) source_tree_ = template_parser::Template{};
    if (output_contract.started()) contract_failed_ = output_contract.get();
  }

  // The source's projection, encoded as it is walked: only the encoding is
  // held through the runs, never the projection.
  ProjectionResult<EncodedProjection> project_source() {
    return encode_document(source_, source_tree_.value(), &python_projections_);
  }

  // The encodings differ: both projections are built to show them. The
  // source's tree may be gone, and this may be a worker thread, so the
  // source is parsed again with an expression provider of its own.
  FormatStatus contract_mismatch(const template_parser::Template& output_tree) {
    const auto after = project_document(formatted_, output_tree, &python_projections_);
    if (!after.ok()) return contract_error(after.error());
    const auto provider = pass_text_provider();
    const auto tree = template_parser::parse_template_with(source_, provider);
    if (!tree.ok()) return contract_error(ProjectionError::parse_failed(parse_error_display(tree.error())));
    const auto before = project_document(source_, tree.value(), &python_projections_);
    if (!before.ok()) return contract_error(before.error());
    return compare_contracts(before.value(), after.value());
  }

  // On the parse of the formatted text that ended the first run (the
  // source's own when no pass changed it). A projection depends on nothing
  // but the text and its parse, and a parse on nothing but its text: a
  // formatted text equal to the source has the source's projection, so
  // only building it can fail. Otherwise the output's projection is
  // encoded as it is walked and compared with the source's as it goes.
  FormatStatus check_contract() {
    auto before = source_projected_              ? std::move(*source_projected_)
                  : source_projection_.started() ? source_projection_.get()
                                                 : project_source();
    if (!before.ok()) return contract_error(before.error());
    if (formatted_ != source_) {
      const template_parser::Template& output_tree = run_.final_tree ? *run_.final_tree : source_tree_.value();
      const auto same = document_encodes_as(formatted_, output_tree, before.value(), &python_projections_);
      if (!same.ok()) return contract_error(same.error());
      if (!same.value()) return contract_mismatch(output_tree);
    }
    // A large template's encoding and memo are freed beside the checks
    // that follow.
    if (large_) free_beside(freeing_, std::move(before), std::move(python_projections_));
    return std::nullopt;
  }

  std::string_view source_;
  const PythonBridge& python_;
  const VerificationBridge* bridge_;
  const template_parser::lang::ProviderHandle provider_;
  template_parser::Result<template_parser::Template> source_tree_;
  const bool large_;
  PythonProjectionMemo python_projections_;
  platform::AsyncValue<ProjectionResult<EncodedProjection>> source_projection_;  // joined before the tree goes
  ParseHandOff hand_off_;
  platform::AsyncValue<Reproduction> beside_;
  const ReproductionJoin join_;
  bool pure_ = false;
  const MemoizedPythonBridge memo_;
  std::optional<FormatRun> first_;
  Reproduction again_;
  std::optional<FormatRun> in_turn_;     // the reproduction, when it runs in turn
  std::optional<LastParse> last_parse_;  // the parses the runs in turn share
  FormatPassResult run_;                 // the first run's end
  std::string formatted_;
  bool changed_by_a_pass_ = false;
  StructuralPlan first_plan_kept_;
  platform::WorkerThread freeing_;
  std::optional<ProjectionResult<EncodedProjection>> source_projected_;
  FormatStatus contract_failed_;
  bool contract_first_ = false;
  bool source_released_ = false;
  StructuralPlan* out_plan_ = nullptr;
  const StructuralPlan* first_plan_ = nullptr;
};

}  // namespace

FormatResult<std::string> format_and_verify(std::string_view source, const PythonBridge& python) {
  return format_and_verify(source, python, kConcurrentSize);
}

FormatResult<std::string> format_and_verify(std::string_view source, const PythonBridge& python,
                                            std::size_t concurrent_size, const VerificationBridge* verification) {
  auto provider = pass_text_provider();
  auto tree = template_parser::parse_template_with(source, provider);
  // The verification gets the stack the tree's depth needs once, here or on
  // one thread: the walks in its stages, and the freeing of its trees, then
  // find it in place.
  const std::size_t depth = tree.ok() ? template_parser::body_depth(tree.value()) : 0;
  std::optional<FormatResult<std::string>> result;
  platform::run_with_stack(template_parser::format_stack(depth, template_parser::text_nesting(source)), [&] {
    result.emplace(
        Verification(source, python, concurrent_size, verification, std::move(provider), std::move(tree)).run());
  });
  if (source.size() >= kReleaseSize) platform::release_free_heap_pages();
  return std::move(*result);
}

}  // namespace velto::template_formatter
