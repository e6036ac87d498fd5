#pragma once
// What a stand-in for a subsystem that is not built yet was asked to do, in order, so tests can
// see the calls. The real subsystems replace the stand-ins and drop this.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace korvane {

class CallLog {
 public:
  struct Call {
    std::string operation;
    kelmora::Args args;
  };

  void record(std::string operation, kelmora::Args args = {}) { _calls.push_back({std::move(operation), std::move(args)}); }
  const std::vector<Call>& calls() const { return _calls; }
  std::size_t count(std::string_view operation) const {
    return static_cast<std::size_t>(
        std::count_if(_calls.begin(), _calls.end(), [&](const Call& c) { return c.operation == operation; }));
  }
  bool called(std::string_view operation) const { return count(operation) > 0; }
  // The operations alone, in order.
  std::vector<std::string> operations() const {
    std::vector<std::string> out;
    for (const auto& c : _calls) out.push_back(c.operation);
    return out;
  }
  void clearCalls() { _calls.clear(); }

 private:
  std::vector<Call> _calls;
};

}  // namespace korvane
