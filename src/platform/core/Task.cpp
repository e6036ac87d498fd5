#include "platform/core/Task.h"

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/core/CoreLog.h"

namespace kelmora {

namespace ctx = boost::context;

namespace {
// Deep enough for JSON, serialisation and UI layout run inside tasks; the guard page turns an
// overflow into a clean fault instead of silent corruption.
constexpr std::size_t kStackSize = 512 * 1024;
Task* gCurrent = nullptr;

// Finished tasks leave their stacks here for the next ones. A game starts short tasks every few
// frames (a push after a save, a server-time query), and a load ends every task of the colony
// torn down and starts as many for the one it builds. Mapping, guarding, faulting in and
// unmapping a fresh stack for each costs more than the task itself, and each unmapping
// interrupts every core the process runs on. A stack kept is one already mapped with its guard
// page. The pool keeps as many as were ever in use at once (at least kMinKeptStacks, at most
// kMaxKeptStacks): memory the game has already needed, not more, and the rest go back to the
// system.
class StackPool {
 public:
  static StackPool& get() {
    static StackPool* pool = new StackPool;  // never destroyed: tasks may end during exit
    return *pool;
  }
  ctx::stack_context take() {
    {
      std::lock_guard lock(_mutex);
      reserveForOneMore();
      if (!_kept.empty()) {
        ctx::stack_context stack = _kept.back();
        _kept.pop_back();
        countTaken();
        return stack;
      }
    }
    ctx::stack_context stack = ctx::protected_fixedsize_stack(kStackSize).allocate();
    std::lock_guard lock(_mutex);
    countTaken();
    return stack;
  }
  std::size_t kept() {
    std::lock_guard lock(_mutex);
    return _kept.size();
  }
  void give(ctx::stack_context& stack) noexcept {
    {
      std::lock_guard lock(_mutex);
      if (_inUse > 0) --_inUse;
      if (_kept.size() < std::max(kMinKeptStacks, _peak) && _kept.size() < _kept.capacity()) {
        _kept.push_back(stack);
        return;
      }
    }
    ctx::protected_fixedsize_stack(kStackSize).deallocate(stack);
  }

 private:
  static constexpr std::size_t kMinKeptStacks = 16;
  static constexpr std::size_t kMaxKeptStacks = 4096;
  StackPool() { _kept.reserve(kMinKeptStacks); }
  // Room to keep every stack in use, made when one is taken because giving one back must not
  // throw.
  void reserveForOneMore() {
    if (_inUse + 1 > _kept.capacity() && _kept.capacity() < kMaxKeptStacks) {
      _kept.reserve(std::min(kMaxKeptStacks, std::max(_kept.capacity() * 2, _inUse + 1)));
    }
  }
  void countTaken() { _peak = std::max(_peak, ++_inUse); }
  std::mutex _mutex;
  std::vector<ctx::stack_context> _kept;
  std::size_t _inUse = 0;
  std::size_t _peak = 0;
};

// The fiber's stack allocator: guarded stacks of kStackSize, taken from and given back to the pool.
struct PooledStack {
  ctx::stack_context allocate() { return StackPool::get().take(); }
  void deallocate(ctx::stack_context& stack) noexcept { StackPool::get().give(stack); }
};
}  // namespace

struct Task::Impl {
  ctx::fiber fiber;   // the task's own context while it is suspended
  ctx::fiber caller;  // the scheduler's context while the task runs
  bool started = false;
};

Task::Task(Scheduler* owner, std::function<void()> body, std::string name)
    : owner_(owner), body_(std::move(body)), name_(std::move(name)), impl_(std::make_unique<Impl>()) {}

Task::~Task() {
  // Destroying a suspended fiber unwinds its stack; a finished one holds nothing.
  impl_.reset();
}

void Task::stop() {
  if (finished_ || stopRequested_) return;
  stopRequested_ = true;
  if (running_) return;  // unwound at its next yield
  // Unwind the suspended stack now so that what it holds is released.
  if (impl_->started && impl_->fiber) {
    Task* saved = gCurrent;
    gCurrent = this;
    running_ = true;
    {
      // Destroying the suspended fiber resumes it with forced unwinding and returns when its
      // stack is gone.
      ctx::fiber f = std::move(impl_->fiber);
    }
    running_ = false;
    gCurrent = saved;
  }
  finished_ = true;
  body_ = nullptr;
}

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() { clear(); }

TaskPtr Scheduler::start(std::function<void()> body, std::string name) {
  TaskPtr t(new Task(this, std::move(body), std::move(name)));
  tasks_.push_back(t);
  return t;
}

void Scheduler::resume(Task& t) {
  Task* saved = gCurrent;
  gCurrent = &t;
  t.running_ = true;
  ++t.resumes_;
  if (!t.impl_->started) {
    t.impl_->started = true;
    t.impl_->fiber = ctx::fiber(std::allocator_arg, PooledStack{},
                                [&t, this](ctx::fiber&& caller) {
                                  t.impl_->caller = std::move(caller);
                                  try {
                                    if (!t.stopRequested_ && t.body_) t.body_();
                                  } catch (const ctx::detail::forced_unwind&) {
                                    throw;
                                  } catch (const TaskStopped&) {
                                  } catch (...) {
                                    report(t, std::current_exception());
                                  }
                                  t.finished_ = true;
                                  return std::move(t.impl_->caller);
                                });
  }
  t.impl_->fiber = std::move(t.impl_->fiber).resume();
  t.running_ = false;
  gCurrent = saved;
  if (t.finished_) {
    t.impl_->fiber = {};
    t.body_ = nullptr;
  }
}

void Scheduler::report(Task& t, std::exception_ptr error) {
  std::string message = "unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
  }
  if (errorHook_) {
    try {
      errorHook_(t, message, error);
      return;
    } catch (...) {
      message += " (and the error hook failed)";
    }
  }
  coreLog(LogLevel::Error, "kelmora.Task", "error in task '" + t.name() + "': " + message);
}

void Scheduler::resumeAll() {
  if (passing_) {
    coreLog(LogLevel::Error, "kelmora.Task", "resumeAll called from inside a pass");
    return;
  }
  passing_ = true;
  // Index walk: tasks started during the pass are appended and run in it.
  for (std::size_t i = 0; i < tasks_.size(); ++i) {
    TaskPtr t = tasks_[i];
    if (t->isAlive()) resume(*t);
  }
  passing_ = false;
  std::erase_if(tasks_, [](const TaskPtr& t) { return t->finished_ || t->stopRequested_; });
}

void Scheduler::clear() {
  auto all = std::move(tasks_);
  tasks_.clear();
  for (auto& t : all) t->stop();
}

std::size_t Scheduler::keptStacks() { return StackPool::get().kept(); }

std::size_t Scheduler::size() const {
  std::size_t n = 0;
  for (const auto& t : tasks_) {
    if (t->isAlive()) ++n;
  }
  return n;
}

bool Scheduler::yield() {
  Task* t = gCurrent;
  if (!t) {
    coreLog(LogLevel::Error, "kelmora.Task", "yield outside a task");
    return false;
  }
  if (t->stopRequested_) throw TaskStopped{};
  gCurrent = nullptr;
  t->running_ = false;
  t->impl_->caller = std::move(t->impl_->caller).resume();
  gCurrent = t;
  t->running_ = true;
  if (t->stopRequested_) throw TaskStopped{};
  return true;
}

bool Scheduler::yieldFrames(int n) {
  for (int i = 0; i < n; ++i) {
    if (!yield()) return false;
  }
  return true;
}

bool Scheduler::waitUntil(const std::function<bool()>& done) {
  while (!done()) {
    if (!yield()) return false;
  }
  return true;
}

Task* Scheduler::current() { return gCurrent; }

}  // namespace kelmora
