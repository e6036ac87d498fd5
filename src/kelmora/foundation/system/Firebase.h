#pragma once
// The platform's Firebase event log. Every call does nothing on a platform without the bridge.
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace kelmora {

class Firebase : public Object, public Singleton<Firebase> {
  KEL_CLASS(Firebase, "kelmora.system.Firebase", Object)
 public:
  void init();
  // Logs an event with one parameter and its value. Given a record {event, parameter} as the
  // event, the second argument is the value.
  void log(const Value& event, const Value& parameter = {}, const Value& value = {});
};

}  // namespace kelmora
