#pragma once
// The id lists of quest records: the texts of a list, anything else left out.

#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace korvane {

inline std::vector<std::string> textList(const kelmora::Value& list) {
  std::vector<std::string> out;
  if (!list.isTable()) return out;
  for (std::size_t i = 1; i <= list.len(); ++i) {
    const kelmora::Value v = list[static_cast<int>(i)];
    if (v.isString()) out.push_back(v.asString());
  }
  return out;
}

}  // namespace korvane
