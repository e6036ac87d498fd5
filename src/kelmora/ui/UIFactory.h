#pragma once
// Builds element trees from element descriptions: plain nested records whose `typeId` names an
// element class (matched without regard to case) and whose `children` are built and added in
// list order.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelmora/ui/SkeletonElements.h"
#include "kelmora/ui/elements/UIElement.h"

namespace kelmora::ui {

class UIFactory : public Object {
  KEL_CLASS(UIFactory, "kelmora.ui.UIFactory", Object)
 public:
  struct ElementClass {
    std::string name;
    std::function<UIElementPtr()> create;
  };
  // The element classes in lookup order.
  static const std::vector<ElementClass>& ELEMENTS();
  // A factory without a layer.
  static UIFactory& Instance();

  explicit UIFactory(platform::gfx::LayerPtr layer = nullptr) : layer_(std::move(layer)) { installSkeletonElements(); }
  static std::shared_ptr<UIFactory> create(platform::gfx::LayerPtr layer = nullptr) { return std::make_shared<UIFactory>(std::move(layer)); }

  void setLayer(platform::gfx::LayerPtr layer) { layer_ = std::move(layer); }
  const platform::gfx::LayerPtr& getLayer() const { return layer_; }
  // The tree of `config`, or null when its type names no class.
  UIElementPtr createUI(const Value& config);
  UIElementPtr createUIById(const Value& typeId);

 private:
  void _createChildren(const UIElementPtr& parent, const Value& children);

  platform::gfx::LayerPtr layer_;
};

}  // namespace kelmora::ui
