#pragma once
// Size multipliers: layout numbers in descriptions (sizes, offsets, skeleton scales, text sizes)
// are written for one reference screen and multiplied at run time by a multiplier chosen by name
// ("ui", "popups", "vertical_ui", ...). The multipliers are functions without arguments (the
// start-up hands over config.game.size_multipliers); they are called on every use, so a
// multiplier follows the screen size.

#include <array>
#include <utility>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace kelmora {

class Unpacker : public Object, public Singleton<Unpacker> {
  KEL_CLASS(Unpacker, "kelmora.system.Unpacker", Object)
 public:
  // Multiplier name to a function value without arguments.
  void initFunctions(Value functions) { multiplierFunctions = std::move(functions); }

  // The named multiplier; no name (nil or false) means "default"; a name without a function falls
  // back to "default", and without that to 1.
  double multiplier(const Value& method = {}) const;

  // Numeric texts in a and b become numbers first (other texts nothing). A list a gives a new
  // list of its values times the multiplier (b ignored); a number a gives a·m and, with a number
  // b, b·m; anything else two nils. The input list is never changed.
  std::pair<Value, Value> unpack(const Value& method, const Value& a, const Value& b = {}) const;
  // A new table: every value replaced by the list of the results of unpack(method, value).
  Value unpackDict(const Value& method, const Value& table) const;
  // {w, h} to −w·m / 2, −h·m / 2, w·m / 2, h·m / 2.
  std::array<double, 4> unpackToRect(const Value& method, const Value& size) const;

  Value multiplierFunctions;
};

}  // namespace kelmora
