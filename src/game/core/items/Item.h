#pragma once
// One unit of an item type of the item catalogue (config.items): a crate of dust, a battery, a
// car. Items sit in slots, are carried by workers, are used up by production and construction and
// are handed out by rewards. A plain item carries nothing but its type and is saved only as a
// count in its slot; the exoskeleton, the vehicle and the weapon carry state and save their own
// records.
//
// Every creation is reported to the economy ledger (createdItem) and every destruction counts as
// consumption of its type (destroyedItem); an item dropped without destroy() is not counted.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/buildings/ItemHolder.h"
#include "kelmora/map/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {
class Logger;
}

namespace korvane {

class Item : public kelmora::Object {
  KEL_CLASS(Item, "korvane.game.items.Item", kelmora::Object)
 public:
  static constexpr const char* COLLECTABLE_TYPE = "collectable";

  Item() = default;

  // Reads the catalogue record of the type and reports the creation to the ledger. The type must
  // be a catalogue key.
  void initialize(const std::string& type);
  // The same, for a maker that has read the type's catalogue fields already.
  void initialize(const std::string& type, const std::string& category, const std::string& texture);

  // The catalogue fields every item of a type carries alike: a maker of many items of one type
  // hands the same fields to all of them instead of a copy of each text per item.
  struct CatalogueFields {
    std::string category;
    std::string texture;
  };
  using CatalogueFieldsPtr = std::shared_ptr<const CatalogueFields>;
  static CatalogueFieldsPtr catalogueFields(std::string category, std::string texture);
  // The same as the form above; `fields` must not be null.
  void initialize(const std::string& type, CatalogueFieldsPtr fields);

  const std::string& getType() const { return _type; }
  const std::string& getCategory() const { return _fields->category; }
  const std::string& getTexture() const { return _fields->texture; }
  // The look a worker takes while holding the item; none for a plain item.
  virtual std::optional<std::string> getAnimController() const { return std::nullopt; }
  // Whether the item writes a save record of its own (slots and vehicles then save the object).
  virtual bool hasSaveRecord() const { return false; }
  virtual void onDeserialized() {}

  // The look on the worker that holds the item (kinds with a look only): built the first time,
  // put back into the worker's layer afterwards; returns the animation prop.
  virtual kelmora::platform::gfx::PropPtr insertProp(kelmora::GameObject& /*holder*/) { return nullptr; }
  virtual void removeProp(kelmora::GameObject& /*holder*/) {}
  virtual void updateDirection(double /*direction*/) {}

  // Texts of an item id for the HUD, popups and status lines.
  static std::string getName(std::string_view id);
  static std::string getDescription(std::string_view id);
  static std::string getGroup(std::string_view id);
  static std::array<double, 3> getFloatColor(std::string_view id);
  // The id made readable: "_" become blanks, a lower-case first letter upper-case.
  static std::string readableId(std::string_view id);
  // The catalogue record of the id (nil when it is none).
  static kelmora::Value record(std::string_view id);

  static kelmora::Logger& logger();

 protected:
  // Used up: counted as consumed.
  void onDestroy() override;

  std::string _type;

 private:
  static const CatalogueFieldsPtr& noFields();
  CatalogueFieldsPtr _fields = noFields();
};

// The text of a catalogue text field: a localised text or plain text; empty when absent.
std::string catalogueText(const kelmora::Value& v);

}  // namespace korvane
