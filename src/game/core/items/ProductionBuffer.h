#pragma once
// One recipe of a production building: takes a run's inputs out of the building's input slots,
// works for the recipe's duration, then holds the finished items until the building has room for
// them. It measures work, not time: the building feeds it seconds already scaled by staff
// efficiency and boosts; the buffer scales the duration by the colony's size and the wonder
// bonuses, and a mine out of fast-mining charges runs slowly.
//
// Saved as "korvane.game.items.ProductionBuffer" with its position in the recipe list, state,
// progress, waiting products and fast flag. The recipe itself is read again from the building's
// catalogue entry by loadConfig, so a changed catalogue applies to saved buffers.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "game/core/items/BufferDisplay.h"
#include "game/core/items/Item.h"
#include "game/buildings/Building.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "platform/core/Object.h"

namespace korvane {

class ProductionBuilding;

class ProductionBuffer : public kelmora::Object, public kelmora::Serializable {
  KEL_CLASS(ProductionBuffer, "korvane.game.items.ProductionBuffer", kelmora::Object)
 public:
  enum STATES { IDLE = 0, PRODUCING = 1, READY = 2 };
  static constexpr const char* FUSION_CELLS_FACTORY = "fusion_cells_factory";
  // Item type -> count per run.
  using Recipe = std::map<std::string, int, std::less<>>;

  void initialize() {}
  // Reads recipe `index` (from 1) of the owner's `buffers`; false (logged) when it is missing.
  bool loadConfig(int index, const std::shared_ptr<ProductionBuilding>& owner);

  kelmora::Value serialize() override;
  bool writeSaveRecord(kelmora::SaveRecordWriter& out) override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  void onDeserialized() override;

  int getIndex() const { return _index; }
  double getDuration() const;
  void increaseProgress(double deltaProgress);
  // One finished item while READY; back to IDLE once the last one is handed out.
  ItemPtr getProducedItem();
  // Consumes one run's inputs and starts it when idle and they are all there.
  bool tryStartWork(const SlotMap& slotList);
  double getProgress() const;
  const Recipe& getInput() const { return _input; }
  const Recipe& getOutput() const { return _output; }
  bool isIdle() const { return _state == IDLE; }
  bool isProducing() const { return _state == PRODUCING; }
  bool isReady() const { return _state == READY; }
  void refreshFastMining() { _fastMining = true; }
  void updateDisplayCount(std::optional<int> count = std::nullopt);
  // Whether one run's inputs are all there unreserved. The fusion-cell factory missing an input
  // slot adopts its save's fusion-cell inputs instead (once per recipe read) and answers false.
  bool couldStart(const SlotMap& slotList);

  // The developer's production cheat: while it is set (the cheat panel writes it) and the debug or
  // cheat switch is on, recipes read from then on run that many times faster.
  static void setCheatProductionMultiplier(std::optional<double> multiplier) { _cheatMultiplier = multiplier; }
  static std::optional<double> getCheatProductionMultiplier() { return _cheatMultiplier; }
  // The cheat switched on or off while the buffer runs: its run lasts that many times less.
  void divideDuration(double divisor) {
    if (divisor > 0) _duration /= divisor;
  }
  static kelmora::Logger& logger();

  STATES getState() const { return _state; }
  bool isFastMining() const { return _fastMining; }
  const std::shared_ptr<BufferDisplay>& getBufferDisplay() const { return _bufferDisplay; }
  const SlotMap& getProducts() const { return _products; }

 private:
  void finishProduction();
  void startProduction();
  // The one body of serialize() and writeSaveRecord.
  template <typename Record>
  void setBufferRecord(Record& out);

  std::weak_ptr<ProductionBuilding> _owner;
  int _index = 0;
  Recipe _input;
  Recipe _output;
  STATES _state = IDLE;
  double _progress = 0;
  double _duration = 0;
  SlotMap _products;
  std::shared_ptr<BufferDisplay> _bufferDisplay;
  bool _fastMining = true;
  // Set by deserialize: loadConfig then keeps the saved run instead of starting afresh.
  bool _loaded = false;
  // The recipe's inputs were replaced by the fusion-cell inputs.
  bool _inputReplaced = false;
  static std::optional<double> _cheatMultiplier;
};

using ProductionBufferPtr = std::shared_ptr<ProductionBuffer>;

}  // namespace korvane
