/*
 * Builds trees of panels from nested description tables. A map from type name to maker function,
 * filled by the constructor and open to further registration, decides which class is made.
 * Creation is recursive and runs bottom-up: the children are finished first and then handed to
 * their parent's init.
 */
#include "kelmora/ui/nui/Factory.h"

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/ui/nui/panels/List.h"
#include "kelmora/ui/nui/panels/ListView.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/ui/nui/panels/Scroll.h"

namespace kelmora::nui {

namespace {
Logger& log() {
  static LoggerHandle handle("kelmora.nui.Factory");
  return *handle;
}
}  // namespace

Factory::Factory() {
  Maker panel = [] { return std::make_shared<Panel>(); };
  registerType("Panel", panel);
  registerType(Panel::staticClass().name, panel);
  registerKind<List>("List");
  registerKind<Grid>("Grid");
  registerKind<ListView>("ListView");
  registerKind<GridView>("GridView");
  registerKind<Scroll>("Scroll");
}

// Registers one maker under both the short name and the full class name, so a description may use
// either.
template <class P>
void Factory::registerKind(const std::string& shortName) {
  Maker maker = [] { return std::make_shared<P>(); };
  registerType(shortName, maker);
  registerType(P::staticClass().name, maker);
}

// A name registered again replaces the earlier maker, built-in ones included.
void Factory::registerType(const std::string& name, Maker maker) { _makers[name] = std::move(maker); }

PanelPtr Factory::make(const Value& type) {
  if (type.isNil()) return std::make_shared<Panel>();
  if (type.isString()) {
    auto it = _makers.find(type.asString());
    if (it != _makers.end()) return it->second();
  }
  if (type.isFunction()) {
    // A function whose result is not a Panel falls through to the error below and gets a plain
    // panel, so the caller receives a panel either way.
    if (auto p = type.call().as<Panel>()) return p;
  }
  log().error("Unknown panel type", type);
  return std::make_shared<Panel>();
}

Value Factory::createList(const Value& descriptions) {
  Value out = Value::table();
  if (!descriptions.isTable()) return out;
  // A table without an entry at index 1 is taken as one description and gives a list of one.
  if (descriptions[1].isNil()) {
    out.append(Value(create(descriptions)));
    return out;
  }
  for (std::size_t i = 1; i <= descriptions.len(); ++i) out.append(Value(create(descriptions[int(i)])));
  return out;
}

PanelPtr Factory::create(const Value& description) {
  if (!description.isTable()) {
    log().error("A panel description must be a table, got", description);
    return nullptr;
  }
  // A list of descriptions: the first root stands for the call; createList gives them all.
  if (!description[1].isNil()) return create(description[1]);
  Value children;
  Value given = description["children"];
  if (given.isTable()) {
    children = Value::table();
    if (!given[1].isNil()) {
      for (std::size_t i = 1; i <= given.len(); ++i) _insertChild(children, description, given[int(i)]);
    } else {
      _insertChild(children, description, given);
    }
  }
  PanelPtr panel = make(description["type"]);
  panel->initialize();
  panel->init(description, children);
  return panel;
}

void Factory::_insertChild(const Value& children, const Value& parentDescription, const Value& childDescription) {
  if (!childDescription.isTable()) return;
  Value parentScaler = parentDescription["scaler"];
  // Looks at the key held by the child's own table only.
  Value own = childDescription.tablePtr()->rawGet(Value("scaler"));
  // "Inherit" reads as no scaler of its own.
  bool inherits = own.isNil() || (own.isString() && own.asString() == "Inherit");
  if (parentScaler.truthy() && inherits) {
    // Changes the child's description in place, before the child is created, so the scaler travels
    // on: a grandchild without one finds it in its parent's description.
    childDescription.set("scaler", parentScaler);
  }
  if (auto child = create(childDescription)) children.append(Value(child));
}

}  // namespace kelmora::nui
