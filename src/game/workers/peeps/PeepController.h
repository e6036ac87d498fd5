#pragma once
// The colony's dispatcher, owned by the game root and run every 0.25 s of game time. Each
// dispatch surveys the units, fixes how many workers should be steered towards deliveries, and
// looks at no more than the first MAX_PEEPS_PER_UPDATE free workers in unit order: a served worker
// gets the queue's best task, whose planned route is loaded reversed into its stack and started.
// The cost of a dispatch grows with the number of tasks, not with the number of workers.
//
// Pausing stops both the handing out of tasks and the start of new walks (workers ask isPaused);
// pauses do not nest.

#include <memory>
#include <vector>

#include "kelmora/map/GameObject.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/map/MapTypes.h"
#include "platform/core/Object.h"

namespace korvane {

class Peep;

class PeepController : public kelmora::Object {
  KEL_CLASS(PeepController, "game.map.peeps.PeepController", kelmora::Object)
 public:
  static constexpr int MAX_PEEPS_PER_UPDATE = 4;

  struct DeliveryTaskData {
    int deliveries = 0;
    int quota = 0;
  };

  // Empty lists, not paused.
  void initialize();
  // One dispatch with the colony's units in the order they were added; the map objects are not
  // used.
  void update(const std::vector<std::shared_ptr<kelmora::GameObject>>& units,
              const std::vector<std::shared_ptr<kelmora::MapObject>>& mapObjects);
  int getUpdateCount() const { return _updates; }
  void pause() { _paused = true; }
  void resume() { _paused = false; }
  bool isPaused() const { return _paused; }

  // Counts the deliveries under way, fixes the delivery quota and lists the free workers.
  DeliveryTaskData _getDeliveryTaskData(const std::vector<std::shared_ptr<kelmora::GameObject>>& units);
  // The free workers of the last survey, in unit order.
  const std::vector<std::shared_ptr<Peep>>& getFreePeeps() const { return _peeps; }

 private:
  // Serves one worker; deliveries counts up while it is below the quota.
  void servePeep(const std::shared_ptr<Peep>& peep, DeliveryTaskData& data);
  // A worker that still carries an item is sent to deliver it: the nearest input task that wants
  // it, else a one-unit task at the nearest warehouse that takes it; else it keeps the item.
  void deliverCarriedItem(const std::shared_ptr<Peep>& peep);
  static bool isFree(const Peep& peep);

  kelmora::MapPair _posTable;
  std::vector<std::shared_ptr<Peep>> _peeps;
  bool _paused = false;
  int _updates = 0;
};

}  // namespace korvane
