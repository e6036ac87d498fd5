#pragma once
// A section timer for finding where frame time goes: named sections are timed on the device
// clock, and in debug builds a per-frame task prints a report every PRINT_EVERY_SECS seconds.
//
//   ProTimer::instance().measure("pathfinding", [&] { ... });
//
// A section first started while others are open is nested under them: it gets a depth equal to
// the number of open sections and an edge from each of them in a graph, and the report lists the
// sections in that graph's topological order, indented three blanks per depth level:
//
//   --------------- ProTimer --------------
//   5.00 secs, 300 frames, 60.00 fps
//   ---------------------------------------
//   [update] time: 12.500ms || calls: 300 || frame usage: 0.25%
//      [pathfinding] time: 2.000ms || calls: 4 || frame usage: 0.04%
//   ---------------------------------------
//
// Frame usage is the section's share of a 30 fps frame over the report window. With
// CLEAR_ON_PRINT every printed section starts afresh (totals reset, graph node dropped, so it is
// nested anew the next time it starts) and the frame count restarts. Lines go to standard output
// unless a test sets another output.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kelmora/foundation/tools/Graph.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Task.h"

namespace kelmora {

class ProTimer : public Object, public Singleton<ProTimer> {
  KEL_CLASS(ProTimer, "kelmora.system.ProTimer", Object)
 public:
  static constexpr double PRINT_EVERY_SECS = 5;
  static inline bool CLEAR_ON_PRINT = true;

  using Output = std::function<void(const std::string& line)>;

  ProTimer();
  ~ProTimer() override;

  // Notes the device time at which the section starts.
  void start(const std::string& id);
  // Adds the time since the section's start and one call to its totals, and closes it. A
  // section that was not started adds nothing.
  void addCurrent(const std::string& id);
  // Runs the function as one call of the section.
  template <typename F>
  decltype(auto) measure(const std::string& id, F&& func) {
    start(id);
    struct Done {
      ProTimer* timer;
      const std::string& id;
      ~Done() { timer->addCurrent(id); }
    } done{this, id};
    return std::forward<F>(func)();
  }
  // Adds seconds and calls to the section's totals directly.
  void add(const std::string& id, double time, int calls = 1);
  // One unnamed span: endTime() gives the seconds since startTime().
  void startTime();
  double endTime();

  // Prints the section's report line, or "ID: <id> does not exist".
  void print(const std::string& id);
  // Prints the whole report now (nothing when no section has totals).
  void printReport();

  // Seconds, calls and depth of a section; zeros for one without an entry.
  double totalTime(const std::string& id) const;
  int calls(const std::string& id) const;
  int depth(const std::string& id) const;

  // Where the report lines go; standard output when unset. The setting outlives the service.
  static void setOutput(Output output);

 private:
  struct Section {
    double started = 0;
    double total = 0;
    int calls = 0;
    int depth = 0;
  };

  void frame();
  void nest(const std::string& id);
  void forget(const std::string& id);
  std::string line(const std::string& id, const Section& s) const;
  void emit(const std::string& text) const;

  std::map<std::string, Section> _sections;
  std::vector<std::string> _open;                          // sections started and not yet added
  std::vector<std::pair<std::string, std::string>> _edges;  // nesting, kept across sorts
  Graph _graph;
  double _spanStart = 0;
  double _windowStart = 0;
  int _frames = 0;
  TaskPtr _task;
};

}  // namespace kelmora
