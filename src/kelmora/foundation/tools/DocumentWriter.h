#pragma once
// Document writes off the game thread. The game thread hands in a document's whole text; the
// platform's background worker encodes it, checksums it and commits it as FileHandler's
// writeDocument would (crash-safe: the old or the new document reads back at every instant), and
// the follow-up runs on the game thread afterwards: in a frame after the write (a task resumed
// once per frame looks for finished writes), or at once in finish().
//
// Writes land in the order they were handed in, each whole: a write handed in while another is
// under way waits for it, and every follow-up runs, in that same order, exactly once. A document
// in key-value storage (which only the game thread may touch) is written at once, before write()
// returns, its follow-up with it.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Task.h"

namespace kelmora {

namespace platform {
class BackgroundWorker;
}

class DocumentWriter {
 public:
  // The write's outcome (nothing when it failed, logged), and the text handed in, given back so
  // that its bytes serve the next save.
  using Done = std::function<void(std::optional<FileHandler::DocumentWrite> written, std::string text)>;

  DocumentWriter();
  // Waits for the writes under way; their follow-ups are dropped.
  ~DocumentWriter();
  DocumentWriter(const DocumentWriter&) = delete;
  DocumentWriter& operator=(const DocumentWriter&) = delete;

  // Hands the document's text to the worker (args: FileHandler::ARGS::Base64 or nothing); the
  // stored form is made in the bytes of `buffer`. False, with nothing called, when the name has
  // no path.
  bool write(const std::string& filename, std::string text, int args, std::string buffer, Done done);
  // Waits for every write handed in and runs the follow-ups not run yet, in order.
  void finish();
  // Writes handed in whose follow-ups have not run.
  std::size_t pending() const { return _pending.size(); }

 private:
  struct Write;
  // Runs, in order, the follow-ups of the finished writes at the front.
  void completeFinished();

  std::deque<std::shared_ptr<Write>> _pending;
  TaskPtr _pump;
  // Whether the writer lives, for the pump task, which may outlive it.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kelmora
