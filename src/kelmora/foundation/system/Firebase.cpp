/*
 * Forwards events to the analytics bridge, which is looked up again on every call, so no bridge
 * pointer is held here.
 */
#include "kelmora/foundation/system/Firebase.h"

#include "kelmora/foundation/system/AnalyticsBridges.h"

namespace kelmora {

void Firebase::init() {
  if (auto bridge = AnalyticsBridges::firebase()) bridge->init();
}

void Firebase::log(const Value& event, const Value& parameter, const Value& value) {
  auto bridge = AnalyticsBridges::firebase();
  if (!bridge) return;
  if (event.isTable()) {
    // In the record form the arguments shift by one: the second carries the value and the third is
    // ignored.
    bridge->logEvent(event["event"], event["parameter"], parameter);
  } else {
    bridge->logEvent(event, parameter, value);
  }
}

}  // namespace kelmora
