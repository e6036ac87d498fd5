#pragma once
// The story dialogues that events start; owned by GameController, its record saved inside the
// game controller's. Until the dialogues arrive it keeps the list of shown dialogs.

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class DynamicDialogController : public kelmora::Object {
  KEL_CLASS(DynamicDialogController, "game.DynamicDialogController", kelmora::Object)
 public:
  kelmora::Value serialize() const { return kelmora::Value::record({{"shownDialogs", _shownDialogs}}); }
  void deserialize(const kelmora::Value& record) {
    if (record.isTable() && record["shownDialogs"].isTable()) _shownDialogs = record["shownDialogs"];
  }

 private:
  kelmora::Value _shownDialogs = kelmora::Value::table();
};

}  // namespace korvane
