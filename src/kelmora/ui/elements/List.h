#pragma once
// An element lining its children up one after another, horizontally or vertically, aligning the
// row inside its own size and spacing the children's draw priorities.

#include "kelmora/ui/elements/UIElement.h"

namespace kelmora::ui {

class List : public UIElement {
  KEL_CLASS(List, "kelmora.ui.elements.List", UIElement)
 public:
  static constexpr const char* NAME = "LIST";
  struct ORIENTATION {
    enum : int { HORIZONTAL = 1, VERTICAL = 0 };
  };
  struct ALIGNMENT {
    enum : int { LEFT = 0, RIGHT = 1, TOP = 2, BOTTOM = 3, CENTER = 4 };
  };

  List();

  void show(platform::gfx::LayerPtr layer = nullptr) override;
  void setDepth(std::optional<double> depth = std::nullopt) override;
  double getDepth() const override { return depth_.value_or(0); }
  void addElement(const UIElementPtr& element) override;
  void insertElement(const UIElementPtr& element, std::size_t pos) override;
  void removeElement(const UIElementPtr& element) override;
  void removeAll() override { removeAll(false); }
  void removeAll(bool ignoreContentUpdate);
  std::vector<platform::gfx::PropPtr> getProps() const override { return {}; }
  void initFromConfig(const Value& config) override;
  // Hides and unlinks every child, then lays out the empty row.
  void clear();
  double getContentSize() const { return contentSize_; }
  void clearAllElements() override;

  int getOrientation() const { return orientation_; }
  int getAlignment() const { return alignment_; }
  double getSpaceBetweenItems() const { return space_; }
  void setSpaceBetweenItems(double space) { space_ = space; }
  void setOrientation(int orientation) { orientation_ = orientation; alignment_ = fitAlignment(alignment_); }
  void setAlignment(int alignment) { alignment_ = fitAlignment(alignment); }
  const platform::gfx::PropPtr& getStartTransform() const { return start_; }
  // Lays the children out; `glide` moves them over 0.5 s.
  void updateContent(bool glide = false);

 private:
  int fitAlignment(int alignment) const;
  void placeChild(const UIElementPtr& child, double offset, bool glide);
  void placeStartTransform();
  void assignDepths();
  static void assignDepth(const UIElementPtr& element, double depth);

  int orientation_ = ORIENTATION::HORIZONTAL;
  int alignment_ = ALIGNMENT::LEFT;
  double space_ = 0;
  bool smoothRemoval_ = false;
  platform::gfx::PropPtr start_;
  double contentSize_ = 0;
};

}  // namespace kelmora::ui
