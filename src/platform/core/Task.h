#pragma once
// Cooperative tasks, the engine's only form of concurrency.
//
// A task is a stackful fiber (Boost.Context): code may yield from any depth of nested calls (a
// wait inside an animation's completion callback, a graph sort that yields between items). The
// scheduler resumes every live task once per frame, in the order the tasks were started; a task
// started during a pass is first resumed later in the same pass.
//
// An exception that escapes a task ends that task only; it is handed to the error hook (the crash
// hook plugs in there). stop() ends a task: a suspended task's stack is unwound at once (its
// destructors run), the running task is unwound at its next yield.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelmora {

class Scheduler;

class Task : public std::enable_shared_from_this<Task> {
 public:
  ~Task();
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  const std::string& name() const { return name_; }
  // Started and neither finished nor stopped.
  bool isAlive() const { return !finished_ && !stopRequested_; }
  bool isFinished() const { return finished_; }
  // Number of times the task has been resumed.
  std::uint64_t resumes() const { return resumes_; }
  void stop();

 private:
  friend class Scheduler;
  struct Impl;
  Task(Scheduler* owner, std::function<void()> body, std::string name);

  Scheduler* owner_;
  std::function<void()> body_;
  std::string name_;
  std::unique_ptr<Impl> impl_;
  bool finished_ = false;
  bool stopRequested_ = false;
  bool running_ = false;
  std::uint64_t resumes_ = 0;
};

using TaskPtr = std::shared_ptr<Task>;

class Scheduler {
 public:
  // Called with the task, the error text and the exception when an error escapes a task.
  using ErrorHook = std::function<void(const Task& task, const std::string& message, std::exception_ptr error)>;

  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Starts a task; its body first runs at the next pass (or later in the running pass).
  TaskPtr start(std::function<void()> body, std::string name = "task");
  // Resumes every live task once, in start order, then drops the ended ones.
  void resumeAll();
  // Stops every task.
  void clear();
  std::size_t size() const;
  // Stacks of ended tasks kept for the next ones to start on (shared by every scheduler).
  static std::size_t keptStacks();

  void setErrorHook(ErrorHook hook) { errorHook_ = std::move(hook); }

  // From inside a task: suspend until the next pass. Outside a task it logs an error and returns
  // false at once.
  static bool yield();
  // Yields n times.
  static bool yieldFrames(int n);
  // Yields until the predicate holds (checked before every yield).
  static bool waitUntil(const std::function<bool()>& done);
  // The running task, or null on the main context.
  static Task* current();

 private:
  friend class Task;
  void resume(Task& task);
  void report(Task& task, std::exception_ptr error);

  std::vector<TaskPtr> tasks_;
  ErrorHook errorHook_;
  bool passing_ = false;
};

// Thrown inside a task that is stopped while it runs; it unwinds the task's stack.
struct TaskStopped {};

}  // namespace kelmora
