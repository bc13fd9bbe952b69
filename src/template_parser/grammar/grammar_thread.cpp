#include "template_parser/grammar/grammar_thread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/worker_thread.h"

namespace velto::template_parser::grammar {

namespace {

// Elements handed over at a time, and batches waiting at most: enough to
// keep both threads busy, few enough to hold little memory.
constexpr std::size_t kBatchElements = 256;
constexpr std::size_t kQueuedBatches = 8;

// The pairs of consecutive elements, each element's subtree copied whole
// (a subtree's pairs refer to each other by relative offsets only).
struct Batch {
  std::vector<Pair> pairs;
  std::vector<PairId> elements;  // where each element's pair is in `pairs`
  void clear() {
    pairs.clear();
    elements.clear();
  }
};

// The batches between the grammar's thread and the builder's.
class Handoff {
 public:
  // Grammar side: queues `batch` and leaves an empty one (with room) in it.
  // Waits while the builder is far behind, unless it stopped.
  void publish(Batch& batch) {
    std::unique_lock lock(m_);
    space_.wait(lock, [&] { return full_.size() < kQueuedBatches || stopped_; });
    if (stopped_) {
      batch.clear();
      return;
    }
    full_.push_back(std::move(batch));
    batch = take_spare();
    ready_.notify_one();
  }
  void finish(std::optional<GrammarError> failure, std::exception_ptr error) {
    std::lock_guard lock(m_);
    failure_ = std::move(failure);
    error_ = std::move(error);
    done_ = true;
    ready_.notify_one();
  }
  bool stopped() const { return stopped_flag_.load(std::memory_order_relaxed); }

  // Builder side: the next batch in `batch` (whose old contents are kept for
  // reuse); false once every batch was taken.
  bool take(Batch& batch) {
    std::unique_lock lock(m_);
    if (!batch.elements.empty() || batch.pairs.capacity() != 0) {
      batch.clear();
      spare_.push_back(std::move(batch));
      batch = Batch{};
    }
    ready_.wait(lock, [&] { return !full_.empty() || done_; });
    if (full_.empty()) return false;
    batch = std::move(full_.front());
    full_.pop_front();
    space_.notify_one();
    return true;
  }
  void stop() {
    std::lock_guard lock(m_);
    stopped_ = true;
    stopped_flag_.store(true, std::memory_order_relaxed);
    full_.clear();
    space_.notify_one();
  }
  // Once the grammar's thread ended.
  std::optional<GrammarError> result() {
    if (error_) std::rethrow_exception(error_);
    return std::move(failure_);
  }

 private:
  Batch take_spare() {
    if (spare_.empty()) return Batch{};
    Batch b = std::move(spare_.back());
    spare_.pop_back();
    return b;
  }

  std::mutex m_;
  std::condition_variable ready_, space_;
  std::deque<Batch> full_;
  std::vector<Batch> spare_;
  bool done_ = false;
  bool stopped_ = false;
  std::atomic<bool> stopped_flag_{false};
  std::optional<GrammarError> failure_;
  std::exception_ptr error_;
};

void run_grammar_side(std::string_view text, Handoff& handoff) {
  try {
    PairTree tree;
    Batch batch;
    const std::function<void(PairId)> each = [&](PairId at) {
      if (handoff.stopped()) return;
      const std::vector<Pair>& pairs = tree.pairs();
      batch.elements.push_back(batch.pairs.size());
      batch.pairs.insert(batch.pairs.end(), pairs.begin() + static_cast<std::ptrdiff_t>(at), pairs.end());
      if (batch.elements.size() >= kBatchElements) handoff.publish(batch);
    };
    std::optional<GrammarError> failure = run_template_grammar(text, tree, each);
    if (!batch.elements.empty()) handoff.publish(batch);
    handoff.finish(std::move(failure), nullptr);
  } catch (...) {
    handoff.finish(std::nullopt, std::current_exception());
  }
}

// Stops and joins the grammar's thread however the builder leaves.
class Joiner {
 public:
  Joiner(Handoff& handoff, platform::WorkerThread& thread) : handoff_(handoff), thread_(thread) {}
  Joiner(const Joiner&) = delete;
  Joiner& operator=(const Joiner&) = delete;
  ~Joiner() {
    if (joined_) return;
    handoff_.stop();
    thread_.wait();
  }
  // The grammar's side catches all it throws: nothing comes back here.
  void join() {
    thread_.wait();
    joined_ = true;
  }

 private:
  Handoff& handoff_;
  platform::WorkerThread& thread_;
  bool joined_ = false;
};

}  // namespace

std::optional<GrammarError> run_template_grammar_beside(std::string_view text, PairTree& pairs,
                                                        const std::function<void(PairId)>& each) {
  Handoff handoff;
  platform::WorkerThread thread;
  if (!thread.start([text, &handoff] { run_grammar_side(text, handoff); }))
    return run_template_grammar(text, pairs, each);
  Joiner joiner(handoff, thread);
  Batch batch;
  while (handoff.take(batch)) {
    pairs.pairs().swap(batch.pairs);
    for (PairId element : batch.elements) each(element);
    pairs.pairs().swap(batch.pairs);
  }
  joiner.join();
  return handoff.result();
}

}  // namespace velto::template_parser::grammar
