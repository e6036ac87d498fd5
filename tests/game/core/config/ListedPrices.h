/*
 * Pairs a building id and a count of buildings with the expected price as JSON text, so that
 * several tests can check against the same rows.
 */
#pragma once
// The prices that the four count rules give with the catalogue's amounts, by building count: the
// rules' own tests run them on fixture records, the catalogue's on the bundled records.

#include <vector>

namespace korvane::test {

// The keys in price are in alphabetical order, which matters when prices are compared as text. An
// item that is not charged has no key at all: house_1 lists no optical_kit at count 5 and one at
// count 6.
struct ListedPrice {
  const char* id;
  double count;
  const char* price;
};

inline const std::vector<ListedPrice>& listedPrices() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Counts may be skipped, as 5 is for logistics_center, so a row has to be found by its
  // count and not by its position.
  static const std::vector<ListedPrice> prices = {
      {"logistics_center", 0, R"({"beer":100,"veggie":100})"},
      {"logistics_center", 1, R"({"building_block":35,"tool":15})"},
      {"logistics_center", 2, R"({"air_well":1,"building_block":45,"tool":25})"},
      {"logistics_center", 3, R"({"air_well":2,"building_block":55,"tool":35})"},
      {"logistics_center", 4, R"({"air_well":3,"building_block":65,"tool":45})"},
      {"logistics_center", 6, R"({"air_well":5,"building_block":85,"tool":65})"},
      {"house_1", 0, R"({"building_block":2})"},
      {"house_1", 3, R"({"building_block":2})"},
      {"house_1", 4, R"({"building_block":15})"},
      {"house_1", 5, R"({"building_block":15})"},
      {"house_1", 6, R"({"building_block":15,"optical_kit":1})"},
      {"house_1", 20, R"({"building_block":15,"optical_kit":1})"},
      {"oxygen_generator", 0, R"({"graphene":1,"lighting":2})"},
      {"oxygen_generator", 1, R"({"building_block":25,"graphene":2,"lighting":6})"},
      {"oxygen_generator", 2, R"({"building_block":35,"graphene":3,"lighting":7,"titanium":30})"},
      {"oxygen_generator", 3, R"({"building_block":55,"graphene":4,"lighting":8,"titanium":50})"},
      {"oxygen_generator", 4, R"({"building_block":75,"graphene":5,"lighting":9,"titanium":70})"},
      {"titanium_smeltery", 0, R"({"building_block":15,"graphene":1,"titanium_ore":10})"},
      {"titanium_smeltery", 1, R"({"building_block":30,"graphene":3,"titanium_ore":20})"},
      {"titanium_smeltery", 2, R"({"building_block":30,"graphene":5,"titanium_ore":20})"},
      {"titanium_smeltery", 7, R"({"building_block":30,"graphene":5,"titanium_ore":20})"},
  };
  return prices;
}

}  // namespace korvane::test
