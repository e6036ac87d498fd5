/*
 * Walks a schema's rules over one message record, checking and rewriting the record's fields, and
 * recurses for nested records and list elements. A present field is checked for its type, then its
 * nested content, then its bad values. A failure is an ordinary result record that travels up
 * through the recursion unchanged. The static builders make the rule records that validate reads.
 */
#include "kelmora/foundation/network/ServerDataValidator.h"

#include <string>

namespace kelmora {

namespace {

bool hasType(const Value& v, const std::string& type) {
  if (type == "string") return v.isString();
  if (type == "number") return v.isNumber();
  if (type == "boolean") return v.isBool();
  if (type == "table") return v.isTable();
  return false;
}

// Only nil and false count as absent: 0, the empty text and an empty table go on to the type
// check, so a required boolean passes only when true.
bool present(const Value& v) { return !v.isNil() && !(v.isBool() && !v.asBool()); }

}  // namespace

Value ServerDataValidator::failure(const std::string& message) {
  return Value::record({{"status", false}, {"msg", message}});
}

Value ServerDataValidator::validate(const Value& given, const Value& validator, bool isRedundant) const {
  if (given.isNil() || !validator.isTable()) return failure("Validator or data are empty");
  // A value that is no record is checked as a record without fields.
  const Value data = given.isTable() ? given : Value::table();
  // The rules in the schema's order; a record replaced or a field removed shows in `data`.
  for (const auto& [key, rule] : validator.tablePtr()->entries()) {
    (void)key;
    if (!rule.isTable()) continue;
    const Value nameValue = rule["NAME"];
    if (!nameValue.isString()) continue;
    const std::string& name = nameValue.asString();
    const bool required = rule["REQUIRED"].asBool();
    Value value = data[name];
    if (!present(value)) {
      if (required) return failure(name + " is missing");
      continue;
    }
    const std::string vartype = rule["VARTYPE"].asString("");
    if (!hasType(value, vartype)) return failure(name + " is not a " + vartype);
    const bool keepUndeclared = rule["REDUNDANT"].asBool();
    if (rule["PROPS"].isTable()) {
      Value nested = validate(value, rule["PROPS"], keepUndeclared);
      // The inner failure goes up as it is and names only the inner field: a colonyInfo without
      // its size gives "colony_size is missing".
      if (!nested["status"].asBool()) return nested;
      value = nested["data"];
      data.set(name, value);
    } else if (rule["ELEMENTS"].isTable()) {
      const Value elements = rule["ELEMENTS"];
      // Lists count from 1 and end at the first nil; an empty list passes with no element checked.
      for (int i = 1;; ++i) {
        Value element = value[i];
        if (element.isNil()) break;
        // An element that is no record is a record without fields.
        Value checked = validate(element, elements, keepUndeclared);
        if (!checked["status"].asBool()) return checked;
        value.set(i, checked["data"]);
      }
    }
    // Sees the value after any nested reduction. With current_ts = 0 and bad values {"", 0} the
    // second comparison matches: the field is optional, so it is removed and validation goes on.
    const Value bad = rule["BAD_VALUES"];
    for (std::size_t i = 1; i <= bad.len(); ++i) {
      if (value == bad[static_cast<int>(i)]) {
        if (required) return failure(name + " is bad");
        data.set(name, Value());
        break;
      }
    }
  }
  if (isRedundant) return Value::record({{"status", true}, {"data", data}});
  Value reduced = Value::table();
  // Reads data after all rules have run, so removed fields stay out and nested records arrive
  // already reduced. An optional field holding false was skipped above but is not nil, so it is
  // copied.
  validator.tablePtr()->forEach([&](const Value&, const Value& rule) {
    const Value name = rule["NAME"];
    if (!name.isString()) return;
    const Value v = data[name];
    if (!v.isNil()) reduced.set(name, v);
  });
  return Value::record({{"status", true}, {"data", reduced}});
}

Value ServerDataValidator::rule(const char* name, bool required, const char* vartype,
                                std::initializer_list<Value> badValues) {
  return Value::record({{"NAME", name},
                        {"REQUIRED", required},
                        {"VARTYPE", vartype},
                        {"BAD_VALUES", Value::list(badValues)}});
}

Value ServerDataValidator::recordRule(const char* name, bool required, std::initializer_list<Value> badValues,
                                      const Value& props) {
  Value r = rule(name, required, "table", badValues);
  r.set("PROPS", props);
  return r;
}

Value ServerDataValidator::listRule(const char* name, bool required, std::initializer_list<Value> badValues,
                                    const Value& elements) {
  Value r = rule(name, required, "table", badValues);
  r.set("ELEMENTS", elements);
  return r;
}

}  // namespace kelmora
