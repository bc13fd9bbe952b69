// The checks of the output loop, run ahead of the lowering: check_output for
// each active locale and output in loop order, with the contracts of the
// other keys each selection reaches, handed over in batches from a thread
// of their own (made on the caller's thread instead when they fit in one
// batch or no thread is to be had). The checks read and fill only the
// state; the lowering reads only what they hand over, so the two run side
// by side.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "i18n/compiler/graph_check_state.h"
#include "i18n/compiler/graph_model.h"
#include "i18n/compiler/output_checks.h"
#include "i18n/error/i18n_error.h"
#include "platform/worker_thread.h"

namespace velto::i18n {

// One output in one locale, checked.
struct QueuedCheck {
  // When set, the error that ends the loop here, and nothing else is set.
  std::optional<I18nError> error;
  CheckedOutput checked;
  // What infer_output_contract gives for each key of the selection other
  // than the output (most selections have none), in the selection's order.
  struct Reached {
    std::size_t at = 0;  // the key's place in the selection
    std::optional<I18nError> error;
    SharedMap<ParameterContract> contract;
  };
  std::vector<Reached> reached;

  // The contract of `key`, a key of the selection other than the output.
  I18nResult<ParameterContract> contract_of(const OutputKey& key) const;
};

class OutputCheckQueue {
 public:
  // `state`, `outputs` and `locales` must outlive the queue, and no one
  // else may use the state while it lives. `locales` in loop order.
  OutputCheckQueue(GraphCheckState& state, const std::vector<OutputKey>& outputs,
                   const std::vector<std::string>& locales);
  // Stops the checks that run ahead, waiting for the thread to end.
  ~OutputCheckQueue();
  OutputCheckQueue(const OutputCheckQueue&) = delete;
  OutputCheckQueue& operator=(const OutputCheckQueue&) = delete;

  // The next output's checks in loop order: every output of the first
  // locale, then of the next. Asked past the last one or past an error, an
  // internal error; an exception of the checks is thrown here, in its turn.
  QueuedCheck& next();

 private:
  using Batch = std::vector<QueuedCheck>;
  // Checks the next outputs into `batch` (emptied first); true once the
  // loop is over: its last output checked or an error met.
  bool check_batch(Batch& batch);
  // The thread's loop: batches handed over until the end or a stop.
  void run() noexcept;
  // The next full batch for the reader; false when none will come.
  bool take_batch();

  GraphCheckState& state_;
  const std::vector<OutputKey>& outputs_;
  const std::vector<std::string>& locales_;
  // The checks' place in the loop.
  std::size_t locale_at_ = 0;
  std::size_t output_at_ = 0;
  bool over_ = false;

  // The reader's batch and place in it.
  Batch current_;
  std::size_t current_at_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> full_;         // checked, in loop order
  std::vector<Batch> spare_;       // read, their room kept
  bool done_ = false;              // the thread has handed over its last batch
  bool stop_ = false;              // the reader is gone
  std::exception_ptr failure_;     // thrown by the checks after the last batch
  platform::WorkerThread thread_;  // not started: the reader checks each batch itself
};

}  // namespace velto::i18n
