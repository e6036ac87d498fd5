#pragma once
// The player's server account as the sync controller holds it. Until the account documents
// arrive nothing registers or logs in, so the user id stays unset unless a test gives one.

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class Credentials : public kelmora::Object {
  KEL_CLASS(Credentials, "korvane.game.player.Credentials", kelmora::Object)
 public:
  const kelmora::Value& getUserId() const { return _userId; }
  void setUserId(kelmora::Value userId) { _userId = std::move(userId); }

 private:
  kelmora::Value _userId;
};

}  // namespace korvane
