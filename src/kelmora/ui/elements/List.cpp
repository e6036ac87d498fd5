/*
 * Lines children up by hanging them under a shared start prop, offsetting each along the row and
 * then shifting that prop to align the whole row. Changes to the children run updateContent for
 * the layout, while show and setDepth run assignDepths for the draw order. Changing the
 * orientation, alignment or spacing through the setters moves nothing until the next layout.
 */
#include "kelmora/ui/elements/List.h"

#include <algorithm>
#include <cctype>

namespace kelmora::ui {

namespace {
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

List::List() {
  // The start prop sits between the element and its children, so aligning the row moves one prop
  // and leaves the child offsets alone.
  start_ = std::make_shared<platform::gfx::Prop>();
  start_->setParent(_transformation);
  depth_ = 0;
}

void List::show(platform::gfx::LayerPtr layer) {
  UIElement::show(std::move(layer));
  assignDepths();
}

void List::setDepth(std::optional<double> depth) {
  UIElement::setDepth(depth);
  assignDepths();
}

void List::addElement(const UIElementPtr& element) {
  UIElement::addElement(element);
  updateContent();
}

void List::insertElement(const UIElementPtr& element, std::size_t pos) {
  UIElement::insertElement(element, pos);
  updateContent();
}

void List::removeElement(const UIElementPtr& element) {
  UIElement::removeElement(element);
  updateContent(smoothRemoval_);
}

// With ignoreContentUpdate the old content size and start position stay in force until the next
// updateContent, which suits a caller about to refill the list.
void List::removeAll(bool ignoreContentUpdate) {
  UIElement::removeAll();
  if (!ignoreContentUpdate) updateContent();
}

void List::clearAllElements() {
  UIElement::clearAllElements();
  updateContent();
}

void List::clear() {
  // Walks a copy, since the loop erases from elements_; each child is looked up again because its
  // index shifts as others go.
  for (const auto& e : std::vector<UIElementPtr>(elements_)) {
    e->hide();
    e->setParentTransform(nullptr);
    e->setParent(nullptr);
    auto it = std::find(elements_.begin(), elements_.end(), e);
    if (it != elements_.end()) elements_.erase(it);
  }
  updateContent();
}

// Maps an alignment that does not fit the axis to the start of that axis: LEFT in a vertical list
// becomes TOP, BOTTOM in a horizontal one becomes LEFT. CENTER fits both.
int List::fitAlignment(int alignment) const {
  if (orientation_ == ORIENTATION::VERTICAL) {
    if (alignment == ALIGNMENT::LEFT || alignment == ALIGNMENT::RIGHT) return ALIGNMENT::TOP;
  } else if (alignment == ALIGNMENT::TOP || alignment == ALIGNMENT::BOTTOM) {
    return ALIGNMENT::LEFT;
  }
  return alignment;
}

void List::placeChild(const UIElementPtr& child, double offset, bool glide) {
  child->setParentTransform(start_);
  const bool horizontal = orientation_ == ORIENTATION::HORIZONTAL;
  const Value x = horizontal ? offset : 0.0;
  const Value y = horizontal ? 0.0 : offset;
  if (glide) child->seekPosition(x, y, 0.5);
  else child->setPosition(x, y);
}

void List::updateContent(bool glide) {
  contentSize_ = 0;
  bool first = true;
  for (const auto& child : elements_) {
    // Spacing goes between children and not before the first. Lengths 20 and 30 with spacing 5
    // give offsets 0 and 25 and a content size of 55.
    const double offset = contentSize_ + (first ? 0 : space_);
    first = false;
    placeChild(child, offset, glide);
    contentSize_ = offset + (orientation_ == ORIENTATION::HORIZONTAL ? child->getWidth() : child->getHeight());
  }
  placeStartTransform();
}

void List::placeStartTransform() {
  if (!start_) return;
  switch (alignment_) {
    case ALIGNMENT::RIGHT:
      // A width of 200 with 150 of content starts the row at 50. Content longer than the list
      // gives a negative start.
      start_->setLoc(size_.x - contentSize_, 0);
      break;
    case ALIGNMENT::BOTTOM:
      start_->setLoc(0, -(size_.y - contentSize_));
      break;
    case ALIGNMENT::CENTER:
      if (orientation_ == ORIENTATION::VERTICAL) {
        start_->setLoc(0, -(size_.y / 2 - contentSize_ / 2));
      } else {
        // Here size_.x plays no part: content of 300 with a first child 100 wide gives -150 + 50 =
        // -100.
        const double firstWidth = elements_.empty() ? 0 : elements_.front()->getWidth();
        start_->setLoc(-contentSize_ / 2 + firstWidth / 2, 0);
      }
      break;
    default:
      break;
  }
}

void List::assignDepth(const UIElementPtr& element, double depth) {
  element->setDepth(depth);
  for (const auto& child : element->getElements()) assignDepth(child, depth + 0.00001);
}

void List::assignDepths() {
  auto parent = _getParent();
  const double parentDepth = parent ? parent->getDepth() : 0;
  double running = 0;
  for (const auto& child : std::vector<UIElementPtr>(elements_)) {
    assignDepth(child, parentDepth + running + depth_.value_or(0));
    // Each child starts past the props of those before it. With a parent depth of 10, an own depth
    // of 2 and a first child of 3 props, the first two children get 12 and 15.
    running += static_cast<double>(child->getPropCount());
  }
}

void List::initFromConfig(const Value& config) {
  UIElement::initFromConfig(config);
  if (!config.isTable()) return;
  // Read before the alignment, because fitAlignment depends on it.
  if (Value o = config["orientation"]; o.isString())
    orientation_ = lower(o.asString()) == "vertical" ? ORIENTATION::VERTICAL : ORIENTATION::HORIZONTAL;
  int alignment = ALIGNMENT::LEFT;
  if (Value a = config["alignment"]; a.isString()) {
    const std::string w = lower(a.asString());
    alignment = w == "right" ? ALIGNMENT::RIGHT : w == "top" ? ALIGNMENT::TOP : w == "bottom" ? ALIGNMENT::BOTTOM
              : w == "center" ? ALIGNMENT::CENTER : ALIGNMENT::LEFT;
  }
  alignment_ = fitAlignment(alignment);
  if (Value s = config["space_between_items"]; s.isNumber() && s.asNumber() > 0) space_ = s.asNumber();
  // A new prop drops any earlier offset. Children already in the list move under it at the next
  // updateContent.
  if (start_) start_->setParent(nullptr);
  start_ = std::make_shared<platform::gfx::Prop>();
  start_->setParent(_transformation);
  placeStartTransform();
  smoothRemoval_ = config["smoothRemoval"].truthy();
}

}  // namespace kelmora::ui
