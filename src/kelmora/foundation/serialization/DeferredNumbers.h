#pragma once
// A save whose encoding finishes off the game thread: while a DeferredNumbers lives on a thread,
// Serializer::serializeToJson there gives its text with the numbers deferred
// (platform/core/JsonDeferred.h), and json::expandDeferredNumbers makes the exact text of the
// save from it, on any thread. The deferred text is a frozen copy of the record: it shares
// nothing with the objects it was written from.

namespace kelmora {

class DeferredNumbers {
 public:
  DeferredNumbers();
  ~DeferredNumbers();
  DeferredNumbers(const DeferredNumbers&) = delete;
  DeferredNumbers& operator=(const DeferredNumbers&) = delete;

  // Whether serializeToJson defers its numbers on this thread now.
  static bool active();

 private:
  bool _outer;
};

}  // namespace kelmora
