#pragma once
// What the colony asks of the UI shell's story: dialogues for the tutorial's dialogue queue and
// the quick tips. The tutorial wrapper and the dynamic tip controller implement them; the root
// installs them in the GameWorld.

#include "platform/core/Value.h"

namespace korvane {

class DialogRequests {
 public:
  virtual ~DialogRequests() = default;
  // Queues the dialogue's pages (at the position, or last; in space or on the colony).
  virtual void addDialog(const kelmora::Value& pages, const kelmora::Value& position = {},
                         const kelmora::Value& inSpace = {}) = 0;
};

class TipRequests {
 public:
  virtual ~TipRequests() = default;
  // A tip record or id of the configuration's quick tips.
  virtual void showQuickTip(const kelmora::Value& tip) = 0;
};

}  // namespace korvane
