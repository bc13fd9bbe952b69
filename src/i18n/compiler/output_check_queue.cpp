#include "i18n/compiler/output_check_queue.h"

#include <utility>

#include "i18n/compiler/parameter_inference.h"

namespace velto::i18n {
namespace {

// Outputs per hand-over: enough that the lock is rarely taken, few enough
// that the lowering starts at once.
constexpr std::size_t kBatch = 256;
// Batches checked ahead of the reader: the checks never run far ahead, so
// their selections take little memory however large the catalog.
constexpr std::size_t kAhead = 4;

// The contracts of the selection's other keys, as infer_output_contract
// gives them: once the selection is checked, each key's interface is known
// and its contract is a share of the state's.
void reach_contracts(GraphCheckState& state, const OutputKey& output, QueuedCheck& check) {
  const SelectedDefinitions& definitions = check.checked.selection.definitions;
  if (definitions.size() < 2) return;
  check.reached.reserve(definitions.size() - 1);
  std::size_t at = 0;
  for (const auto& [key, index] : definitions) {
    if (!(key == output)) {
      QueuedCheck::Reached& reached = check.reached.emplace_back();
      reached.at = at;
      I18nResult<const ParameterInterface*> inferred = infer_known_or_anew(state, key);
      if (!inferred) {
        reached.error = std::move(inferred.error());
      } else {
        reached.contract = state.shared_contract(key);
      }
    }
    ++at;
  }
}

}  // namespace

I18nResult<ParameterContract> QueuedCheck::contract_of(const OutputKey& key) const {
  const SelectedDefinitions& definitions = checked.selection.definitions;
  const auto found = definitions.find(key);
  const auto at = static_cast<std::size_t>(found - definitions.begin());
  for (const Reached& known : reached) {
    if (found == definitions.end() || known.at != at) continue;
    if (known.error) return *known.error;
    return known.contract.get();
  }
  return internal_graph_error("contract of " + output_name(key) + " is not checked");
}

OutputCheckQueue::OutputCheckQueue(GraphCheckState& state, const std::vector<OutputKey>& outputs,
                                   const std::vector<std::string>& locales)
    : state_(state), outputs_(outputs), locales_(locales) {
  over_ = outputs_.empty() || locales_.empty();
  // Within one batch there is nothing to overlap: a thread would only cost.
  if (outputs_.size() * locales_.size() <= kBatch) return;
  // Without a thread to be had, next() checks each batch itself.
  thread_.start([this] { run(); });
}

OutputCheckQueue::~OutputCheckQueue() {
  if (!thread_.started()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.wait();
}

bool OutputCheckQueue::check_batch(Batch& batch) {
  batch.clear();
  batch.reserve(kBatch);
  while (!over_ && batch.size() < kBatch) {
    const std::string& locale = locales_[locale_at_];
    const std::size_t number = output_at_;
    const OutputKey& output = outputs_[number];
    if (++output_at_ == outputs_.size()) {
      output_at_ = 0;
      over_ = ++locale_at_ == locales_.size();
    }
    QueuedCheck& check = batch.emplace_back();
    try {
      state_.focus(number, output);
      I18nResult<CheckedOutput> checked = check_output(state_, locale, output);
      if (!checked) {
        check.error = std::move(checked.error());
        over_ = true;
        break;
      }
      check.checked = std::move(checked.value());
      reach_contracts(state_, output, check);
    } catch (...) {
      // A check cut short (out of memory) is not handed over as if done:
      // the reader would take its empty selection for a result.
      batch.pop_back();
      throw;
    }
  }
  return over_;
}

void OutputCheckQueue::run() noexcept {
  Batch batch;
  bool over = false;
  std::exception_ptr failure;
  while (!over) {
    try {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return stop_ || full_.size() < kAhead; });
        if (stop_) return;
        if (!spare_.empty()) {
          batch = std::move(spare_.back());
          spare_.pop_back();
        }
      }
      over = check_batch(batch);
    } catch (...) {
      // What was checked before goes first, as it would on one thread.
      failure = std::current_exception();
      over = true;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      try {
        if (!batch.empty()) full_.push_back(std::move(batch));
      } catch (...) {
        if (!failure) failure = std::current_exception();
        over = true;
      }
      batch = Batch();
      if (over) {
        failure_ = failure;
        done_ = true;
      }
    }
    changed_.notify_all();
  }
}

bool OutputCheckQueue::take_batch() {
  if (!thread_.started()) {
    if (over_) return false;
    check_batch(current_);
    return true;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (current_.capacity() > 0) spare_.push_back(std::move(current_));
  current_ = Batch();
  changed_.notify_all();
  changed_.wait(lock, [this] { return done_ || !full_.empty(); });
  if (full_.empty()) {
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return false;
  }
  current_ = std::move(full_.front());
  full_.pop_front();
  return true;
}

QueuedCheck& OutputCheckQueue::next() {
  while (current_at_ >= current_.size()) {
    current_at_ = 0;
    if (!take_batch()) {
      current_.clear();
      current_.emplace_back().error = internal_graph_error("the output checks ended early");
      break;
    }
  }
  return current_[current_at_++];
}

}  // namespace velto::i18n
