/*
 * Turns nested description records into a tree of elements. createUI makes the element for the
 * record, lets it read its own settings, then recurses into the children through _createChildren.
 * The layer held by the factory is given to each element it makes.
 */
#include "kelmora/ui/UIFactory.h"

#include <cctype>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/ui/elements/Image.h"
#include "kelmora/ui/elements/List.h"
#include "kelmora/ui/elements/Scroll.h"
#include "kelmora/ui/elements/Spine.h"
#include "platform/core/Assert.h"

namespace kelmora::ui {

namespace {
LoggerHandle& log() {
  static LoggerHandle l("kelmora.ui.UIFactory");
  return l;
}

// The length test comes first, which also keeps b[i] in range. "Image" matches "IMAGE", while
// "IMAGES" does not.
bool sameWord(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

const std::vector<UIFactory::ElementClass>& UIFactory::ELEMENTS() {
  static const std::vector<ElementClass> classes = {
      {Image::NAME, [] { return std::make_shared<Image>(); }},
      {List::NAME, [] { return std::make_shared<List>(); }},
      {Scroll::NAME, [] { return std::make_shared<Scroll>(); }},
      {Spine::NAME, [] { return std::make_shared<Spine>(); }},
      {UIElement::NAME, [] { return std::make_shared<UIElement>(); }},
  };
  return classes;
}

UIFactory& UIFactory::Instance() {
  static UIFactory instance;
  return instance;
}

UIElementPtr UIFactory::createUI(const Value& config) {
  KEL_ASSERT(config.isTable(), "Invalid config passed to UI Factory");
  if (!config.isTable()) return nullptr;
  UIElementPtr element = createUIById(config["typeId"]);
  if (!element) return nullptr;
  element->initFromConfig(config);
  // Children come after the element's own settings: List and Scroll lay children out as they are
  // added, using the orientation and spacing just read.
  _createChildren(element, config["children"]);
  return element;
}

UIElementPtr UIFactory::createUIById(const Value& typeId) {
  if (!typeId.isString()) return nullptr;
  for (const auto& cls : ELEMENTS()) {
    if (!sameWord(cls.name, typeId.asString())) continue;
    UIElementPtr element = cls.create();
    // Set before createUI calls initFromConfig, so the layer is in place when settings are read.
    element->setLayer(layer_);
    log()->debug("Created UI element of type \"" + typeId.asString() + "\": " + element->toString());
    return element;
  }
  return nullptr;
}

void UIFactory::_createChildren(const UIElementPtr& parent, const Value& children) {
  if (!children.isTable()) return;
  std::vector<UIElementPtr> built;
  const std::size_t n = children.len();
  // Script lists count from 1, so the loop runs from 1 to n inclusive.
  for (std::size_t i = 1; i <= n; ++i) {
    Value child = children[static_cast<int>(i)];
    if (!child.isTable()) continue;
    built.push_back(createUI(child));
  }
  // A child whose type names no class came back null; it is skipped and its siblings are still
  // added.
  for (const auto& e : built)
    if (e) parent->addElement(e);
}

}  // namespace kelmora::ui
