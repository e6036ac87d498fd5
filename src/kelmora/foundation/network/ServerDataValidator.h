#pragma once
// Checks a decoded message record against a schema and reduces it to the fields the schema
// declares. It keeps no state, logs nothing and sends nothing: the caller decides what a failure
// means.
//
// A schema maps a rule key (USER_ID) to a field rule, a record with
//   NAME        the field's name in the message,
//   REQUIRED    whether it must be present (absent and false count as missing),
//   VARTYPE     the type a present value must have: "string", "number", "boolean" or "table",
//   BAD_VALUES  values it must not equal (raw equality: "" matches only the empty text),
//   PROPS       the schema of a nested record, or ELEMENTS the schema of every list element,
//   REDUNDANT   when true the nested record (or element) keeps undeclared fields.
//
// The result is a record {status, msg} on failure and {status, data} on success. The first
// failing rule ends the validation with one of "Validator or data are empty", "<name> is not a
// <type>", "<name> is bad" or "<name> is missing". The record passed in is changed in place as
// the rules go, even when a later rule fails: optional fields holding a bad value are removed,
// nested records and list elements are replaced by their reduced copies. On success `data` is a
// new record of the declared fields alone (in the schema's order) unless undeclared fields are
// asked to stay, in which case it is the record itself.

#include <initializer_list>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class ServerDataValidator : public Object {
  KEL_CLASS(ServerDataValidator, "kelmora.network.ServerDataValidator", Object)
 public:
  Value validate(const Value& data, const Value& validator, bool isRedundant = false) const;

  // A field rule, for the schemas of the vocabulary.
  static Value rule(const char* name, bool required, const char* vartype, std::initializer_list<Value> badValues);
  static Value recordRule(const char* name, bool required, std::initializer_list<Value> badValues, const Value& props);
  static Value listRule(const char* name, bool required, std::initializer_list<Value> badValues, const Value& elements);

  static Value failure(const std::string& message);
};

}  // namespace kelmora
