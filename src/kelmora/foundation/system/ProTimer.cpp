/*
 * Gathers time and calls per section name and prints them as an indented report. start() and
 * addCurrent() bracket a section while add() books time directly, and both ways in go through
 * nest(), which places a new section under the open ones. The graph decides the printing order;
 * _edges holds the same nesting a second time because sorting uses up the graph's edges. In debug
 * builds a task calls frame() to count frames and close the report window.
 */
#include "kelmora/foundation/system/ProTimer.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Switches.h"

namespace kelmora {

namespace {

ProTimer::Output& output() {
  static ProTimer::Output out;
  return out;
}

// Takes only doubles, so whole numbers such as the frame count are printed with "%.0f". Values the
// format does not name are ignored, and text beyond 255 characters is cut.
std::string format(const char* fmt, double a, double b = 0, double c = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

const char* const kHeader = "--------------- ProTimer --------------";
const char* const kRule = "---------------------------------------";

}  // namespace

ProTimer::ProTimer() : _windowStart(Clocks::device().now()) {
  // Without debug no task runs, but sections can still be timed and printReport() called by hand.
  if (!Switches::debug()) return;
  _task = Engine::startTask(
      [this] {
        for (;;) {
          frame();
          if (!Scheduler::yield()) return;
        }
      },
      "kelmora.system.ProTimer");
}

ProTimer::~ProTimer() {
  // The task's function uses `this`, so it has to end with the timer.
  if (_task) _task->stop();
}

void ProTimer::setOutput(Output out) { output() = std::move(out); }

void ProTimer::emit(const std::string& text) const {
  if (output()) {
    output()(text);
  } else {
    std::fputs((text + "\n").c_str(), stdout);
  }
}

void ProTimer::nest(const std::string& id) {
  Value node(id);
  // A section already in the graph keeps its depth and parents, wherever it is started later; only
  // forget() lets it be placed anew. With "update" and "ai" open, a new "path" gets depth 2 and an
  // edge from each.
  if (_graph.getNode(node).isTable()) return;
  _graph.addNode(node);
  Section& s = _sections[id];
  s.depth = static_cast<int>(_open.size());
  for (const auto& parent : _open) {
    _graph.addEdge(Value(parent), node);
    _edges.emplace_back(parent, id);
  }
}

void ProTimer::start(const std::string& id) {
  // Has to come before the section joins _open, or it would count itself as a parent and sit one
  // level too deep.
  nest(id);
  _sections[id].started = Clocks::device().now();
  // Starting an open section again moves its start time but leaves a single entry in _open.
  if (std::find(_open.begin(), _open.end(), id) == _open.end()) _open.push_back(id);
}

void ProTimer::addCurrent(const std::string& id) {
  auto open = std::find(_open.begin(), _open.end(), id);
  if (open == _open.end()) return;
  _open.erase(open);
  Section& s = _sections[id];
  s.total += Clocks::device().now() - s.started;
  s.calls += 1;
}

void ProTimer::add(const std::string& id, double time, int calls) {
  nest(id);
  Section& s = _sections[id];
  s.total += time;
  s.calls += calls;
}

void ProTimer::startTime() { _spanStart = Clocks::device().now(); }
double ProTimer::endTime() { return Clocks::device().now() - _spanStart; }

double ProTimer::totalTime(const std::string& id) const {
  auto it = _sections.find(id);
  return it == _sections.end() ? 0 : it->second.total;
}
int ProTimer::calls(const std::string& id) const {
  auto it = _sections.find(id);
  return it == _sections.end() ? 0 : it->second.calls;
}
int ProTimer::depth(const std::string& id) const {
  auto it = _sections.find(id);
  return it == _sections.end() ? 0 : it->second.depth;
}

std::string ProTimer::line(const std::string& id, const Section& s) const {
  // Five seconds at 30 fps are 150 frames of 0.0333 s, so this is the share of the whole window:
  // 0.0125 s / 5 s gives 0.25%.
  double usage = s.total / PRINT_EVERY_SECS / 30 / 0.03333333 * 100;
  return std::string(static_cast<std::size_t>(3 * s.depth), ' ') + "[" + id + "] time: " +
         format("%.3fms", s.total * 1000) + " || calls: " + std::to_string(s.calls) + " || frame usage: " +
         format("%.2f%%", usage);
}

void ProTimer::print(const std::string& id) {
  auto it = _sections.find(id);
  if (it == _sections.end()) {
    emit("ID: " + id + " does not exist");
    return;
  }
  emit(line(id, it->second));
}

void ProTimer::forget(const std::string& id) {
  Value node(id);
  // Drop the edges into it too, so no section keeps pointing at a node that is gone.
  for (const auto& [from, to] : _edges) {
    if (to == id && _graph.getNode(Value(from)).isTable() && _graph.getEdge(Value(from), node)) {
      _graph.removeEdge(Value(from), node);
    }
  }
  std::erase_if(_edges, [&](const auto& e) { return e.first == id || e.second == id; });
  _graph.removeNode(node);
  // The entry stays, zeroed: reports skip it until it is measured again, while print() still finds
  // it and shows zeros.
  _sections[id] = Section{};
}

void ProTimer::printReport() {
  // Time booked with a call count of 0 still makes a section worth printing.
  auto measured = [](const Section& s) { return s.calls > 0 || s.total > 0; };
  if (std::none_of(_sections.begin(), _sections.end(), [&](const auto& e) { return measured(e.second); })) return;

  double window = Clocks::device().now() - _windowStart;
  emit(kHeader);
  emit(format("%.2f secs, %.0f frames, %.2f fps", window, _frames, _frames / PRINT_EVERY_SECS));
  emit(kRule);
  // The sort consumes the graph's edges; the nesting is put back afterwards.
  Value order = _graph.topologicalSort();
  std::vector<std::string> printed;
  // The sorted list is indexed from 1, so the last index is its length.
  for (int i = 1; i <= static_cast<int>(order.len()); ++i) {
    std::string id = order[i].toString();
    auto it = _sections.find(id);
    if (it == _sections.end() || !measured(it->second)) continue;
    emit(line(id, it->second));
    printed.push_back(id);
  }
  emit(kRule);
  for (const auto& [from, to] : _edges) {
    if (!_graph.getEdge(Value(from), Value(to))) _graph.addEdge(Value(from), Value(to));
  }
  if (CLEAR_ON_PRINT) {
    // Only printed sections are dropped; one without totals keeps its place in the graph.
    for (const auto& id : printed) forget(id);
    _frames = 0;
  }
}

void ProTimer::frame() {
  ++_frames;
  double now = Clocks::device().now();
  // A little slack for clocks that advance in float steps.
  if (now - _windowStart < PRINT_EVERY_SECS - 1e-9) return;
  printReport();
  // The window moves on even when there was nothing to print, so an idle stretch is not counted
  // into the next report.
  _windowStart = now;
  _frames = 0;
}

}  // namespace kelmora
