#pragma once
// Items delivered straight into a building through its own reserve-and-place, as arriving workers
// deliver them. Header-only, for the test programs (it fails the test on a refused place).

#include <gtest/gtest.h>

#include <string>

#include "game/core/items/ItemFactory.h"
#include "game/buildings/ItemHolder.h"

namespace korvane::fakes {

// n items of the type into the holder (a warehouse, a site, a wonder, any item holder); a count
// of the catalogue's, which is a number, is taken as it is.
template <typename Holder>
void deliverItems(Holder& holder, const std::string& type, double n) {
  ItemFactory factory;
  for (int i = 0; i < n; ++i) {
    SlotPtr slot = holder.reserveInputSlot(type);
    ASSERT_TRUE(slot) << type << " " << i;
    holder.placeItem(slot, factory.create(type));
  }
}

}  // namespace korvane::fakes
