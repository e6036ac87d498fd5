#pragma once
// Turns descriptions into panel trees. A description's `type` names the class to build: a
// registered name ("Panel", or a class-name string such as "kelmora.nui.panels.Panel"); without
// `type`, Panel. Subclasses register themselves with registerType. Children are built first,
// each taking its parent's scaler when it has none of its own (written into the child
// description), then the parent's init runs with the built children.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace kelmora::nui {

class Panel;
using PanelPtr = std::shared_ptr<Panel>;

class Factory : public Object, public Singleton<Factory> {
  KEL_CLASS(Factory, "kelmora.nui.Factory", Object)
 public:
  using Maker = std::function<PanelPtr()>;

  Factory();
  // A class the `type` key may name (by any number of names).
  void registerType(const std::string& name, Maker maker);
  bool hasType(const std::string& name) const { return _makers.count(name) > 0; }

  // A panel for one description; a Value list of panels for a list of descriptions (as a Value
  // holding the list). For one description the panel is also returned through `create`.
  PanelPtr create(const Value& description);
  Value createList(const Value& descriptions);
  // Gives the child the parent's scaler when it has none, builds it and appends it to `children`.
  void _insertChild(const Value& children, const Value& parentDescription, const Value& childDescription);

 private:
  // Under a short name and the class-name string.
  template <class P>
  void registerKind(const std::string& shortName);
  PanelPtr make(const Value& type);
  std::map<std::string, Maker> _makers;
};

}  // namespace kelmora::nui
