#include "kelmora/foundation/tools/DocumentWriter.h"

#include <utility>

#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Engine.h"
#include "platform/os/BackgroundWorker.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.tools.DocumentWriter");
}  // namespace

// What the worker and the game thread share: the worker fills `text`'s write into `written` before
// the job reports done; the game thread reads them only after it did.
struct DocumentWriter::Write {
  std::string filename;
  std::string text;
  std::optional<FileHandler::DocumentWrite> written;
  Done done;
  platform::BackgroundWorker::JobPtr job;
};

DocumentWriter::DocumentWriter() = default;

DocumentWriter::~DocumentWriter() {
  *_alive = false;
  if (_pump) _pump->stop();
  if (!_pending.empty()) platform::BackgroundWorker::shared().waitIdle();
}

bool DocumentWriter::write(const std::string& filename, std::string text, int args, std::string buffer, Done done) {
  auto prepared = FileHandler::instance().prepareDocumentWrite(filename, args);
  if (!prepared) return false;
  auto write = std::make_shared<Write>();
  write->filename = filename;
  write->text = std::move(text);
  write->done = std::move(done);
  if (!prepared->anyThread) {
    // Only the game thread may touch this storage: the write is made now, after those before it.
    finish();
    write->written = prepared->run(write->text, std::move(buffer));
    if (!write->written) log->error("Could not write file", filename);
    if (write->done) write->done(std::move(write->written), std::move(write->text));
    return true;
  }
  write->job = platform::BackgroundWorker::shared().submit(
      [write, run = std::move(prepared->run), buffer = std::move(buffer)]() mutable {
        write->written = run(write->text, std::move(buffer));
        return write->written.has_value();
      });
  _pending.push_back(std::move(write));
  if (!_pump || !_pump->isAlive()) {
    _pump = Engine::startTask(
        [this, alive = std::weak_ptr<bool>(_alive)] {
          Scheduler::waitUntil([&] {
            auto live = alive.lock();
            if (!live || !*live) return true;
            completeFinished();
            return _pending.empty();
          });
        },
        "DocumentWriter.follow-ups");
  }
  return true;
}

void DocumentWriter::finish() {
  if (_pending.empty()) return;
  platform::BackgroundWorker::shared().waitIdle();
  completeFinished();
}

void DocumentWriter::completeFinished() {
  while (!_pending.empty() && _pending.front()->job->done.load()) {
    // Off the list first: a follow-up may hand in the next write.
    std::shared_ptr<Write> write = std::move(_pending.front());
    _pending.pop_front();
    if (!write->written) log->error("Could not write file", write->filename);
    if (write->done) write->done(std::move(write->written), std::move(write->text));
  }
}

}  // namespace kelmora
