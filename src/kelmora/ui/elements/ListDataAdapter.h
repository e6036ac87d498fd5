#pragma once
// The data source of a scroll: it hands out one element per data item (ids from 1), takes them
// back as they leave the view and reports when its data changed.

#include <functional>
#include <unordered_map>
#include <memory>
#include <vector>

#include "kelmora/ui/elements/UIElement.h"

namespace kelmora::ui {

class Scroll;

class ListDataAdapter : public Object {
  KEL_CLASS(ListDataAdapter, "kelmora.ui.elements.ListDataAdapter", Object)
 public:
  explicit ListDataAdapter(platform::gfx::LayerPtr layer = nullptr) : layer_(std::move(layer)) {}

  virtual int getElementCount() const { return count; }
  // Length of all items along the scroll's axis.
  virtual double getOverallElementSize() const { return 0; }
  virtual void hide() {}
  // Child index (from 1) at which a new element for the slot goes.
  virtual std::size_t getInsertPosition(std::size_t slot) const { return slot; }
  virtual bool isEmpty() const { return count <= 0; }
  virtual platform::gfx::Vec2 getElementSize() const { return {width, height}; }
  virtual UIElementPtr getElement(int /*id*/) { return nullptr; }
  // The element to remove for a leaving child, which the source may recycle.
  virtual UIElementPtr dismissElement(std::optional<int> /*item*/) { return nullptr; }
  const UIElementPtr& getListView() const { return _listView; }
  void setScroller(Scroll* scroller) { scroller_ = scroller; }
  Scroll* getScroller() const { return scroller_; }
  void setOnDataChangeCallback(std::function<void()> callback) { onDataChange_ = std::move(callback); }
  virtual void postInsertion(int /*id*/, std::size_t /*insertPosition*/, const UIElementPtr& /*element*/) {}
  void reportChange() { _reportChange(); }
  const platform::gfx::LayerPtr& getLayer() const { return layer_; }

  double width = 0;
  double height = 0;
  int count = 0;

 protected:
  void _reportChange() {
    if (onDataChange_) {
      auto cb = onDataChange_;
      cb();
    }
  }
  using Cache = std::vector<UIElementPtr>;
  UIElementPtr _getCachedItem(Cache& cache, const std::function<UIElementPtr(ListDataAdapter&)>& create) {
    if (!cache.empty()) {
      UIElementPtr item = cache.back();
      cache.pop_back();
      return item;
    }
    return create(*this);
  }
  static void _cacheItem(Cache& cache, UIElementPtr item) {
    if (item) cache.push_back(std::move(item));
  }
  UIElementPtr _getCachedItemByKey(std::unordered_map<Value, UIElementPtr, ValueHash>& cache, const Value& key,
                                   const std::function<UIElementPtr(ListDataAdapter&, const Value&)>& create) {
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    return cache[key] = create(*this, key);
  }

  platform::gfx::LayerPtr layer_;
  UIElementPtr _listView;

 private:
  std::function<void()> onDataChange_;
  Scroll* scroller_ = nullptr;
};

}  // namespace kelmora::ui
