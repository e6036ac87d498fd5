// The validator against the vocabulary's schemas: what passes, the reduced record it gives, the
// message of what fails, and the changes it leaves in the record passed in.
#include "kelmora/foundation/network/ServerDataValidator.h"

#include <gtest/gtest.h>

#include "kelmora/foundation/network/ServerCalls.h"
#include "kelmora/foundation/network/ServerEvents.h"
#include "platform/core/Json.h"

namespace kelmora {
namespace {

using json::decode;
using json::encode;

// Table-driven: each row pairs a schema with one record and the whole result expected, so a row
// checks the status, the message and the reduced data together. Failing rows carry no data and
// passing rows carry no msg.
TEST(ServerDataValidator, ResultsOfTheSchemasOfTheVocabulary) {
  struct Case {
    const char* name;
    const Value& schema;
    const char* record;  // JSON; "null" for an absent record
    const char* result;  // the result record as JSON
  };
  // What happens to a bad value depends on whether its field is required. An empty stateChecksum
  // is optional, so it is dropped and login still passes, while an empty userid is required, so
  // the whole record fails with "userid is bad". Badness also belongs to the field: in the last
  // row count_messages 0 is dropped while messages_after_ts 0 stays.
  const Case cases[] = {
      {"an absent record", ServerCalls::LOGIN(), "null", R"({"status":false,"msg":"Validator or data are empty"})"},
      {"login reduced, the empty checksum left out", ServerCalls::LOGIN(),
       R"({"userid":"u","secret":"s","stateChecksum":"","configChecksum":"c","extra":1})",
       R"({"status":true,"data":{"userid":"u","secret":"s","configChecksum":"c"}})"},
      {"login with an empty user id", ServerCalls::LOGIN(), R"({"userid":"","secret":"s"})",
       R"({"status":false,"msg":"userid is bad"})"},
      {"login with a number for a user id", ServerCalls::LOGIN(), R"({"userid":7,"secret":"s"})",
       R"({"status":false,"msg":"userid is not a string"})"},
      {"login without a user id", ServerCalls::LOGIN(), R"({"secret":"s"})", R"({"status":false,"msg":"userid is missing"})"},
      {"false counts as missing where required", ServerCalls::LOGIN(), R"({"userid":false,"secret":"s"})",
       R"({"status":false,"msg":"userid is missing"})"},
      {"an optional false survives", ServerCalls::CONNECT_SOCNET(), R"({"type":"fb","uid":"1","uname":"A","force":false})",
       R"({"status":true,"data":{"type":"fb","uid":"1","uname":"A","force":false}})"},
      {"register loses an extra field", ServerCalls::REGISTER(), R"({"deviceid":"d","platform":"ios","more":"x"})",
       R"({"status":true,"data":{"deviceid":"d","platform":"ios"}})"},
      {"loggedIn: userData reduced, stateSignature whole, current_ts 0 dropped", ServerEvents::LOGGEDIN(),
       R"({"userData":{"userid":"u","code":"ABC","group":2,"secret":"x"},"current_ts":0,
           "stateSignature":{"timestamp":"17","colonyAge":3,"override_key":1},"config":{"data":"e30=","checksum":"c","v":1}})",
       R"({"status":true,"data":{"userData":{"userid":"u","code":"ABC","group":2},
           "stateSignature":{"timestamp":"17","colonyAge":3,"override_key":1},"config":{"data":"e30=","checksum":"c"}}})"},
      {"loggedIn without a code", ServerEvents::LOGGEDIN(), R"({"userData":{"userid":"u"}})",
       R"({"status":false,"msg":"code is missing"})"},
      {"loggedIn with an empty configuration text", ServerEvents::LOGGEDIN(),
       R"({"userData":{"userid":"u","code":"c"},"config":{"data":"","checksum":"c"}})", R"({"status":false,"msg":"data is bad"})"},
      {"friends with an empty list", ServerEvents::FRIENDS(), R"({"list":[]})", R"({"status":true,"data":{"list":{}}})"},
      {"friends entries reduced, nested records too", ServerEvents::FRIENDS(),
       R"({"list":[{"userid":"a","colonyInfo":{"colony_size":3,"total_resources":9,"x":1},"fb":{"uid":"1","uname":"A","pic":"p"},"y":2}]})",
       R"({"status":true,"data":{"list":[{"userid":"a","colonyInfo":{"colony_size":3,"total_resources":9},"fb":{"uid":"1","uname":"A"}}]}})"},
      {"a friend without total_resources", ServerEvents::FRIENDS(),
       R"({"list":[{"userid":"a"},{"userid":"b","colonyInfo":{"colony_size":3}}]})",
       R"({"status":false,"msg":"total_resources is missing"})"},
      {"a list element that is no record", ServerEvents::FRIENDS(), R"({"list":[7]})", R"({"status":false,"msg":"userid is missing"})"},
      {"a record where a list is expected has no elements", ServerEvents::FRIENDS(), R"({"list":{"a":{"x":1}}})",
       R"({"status":true,"data":{"list":{"a":{"x":1}}}})"},
      {"error without msg", ServerEvents::ERROR(), R"({"type":"InvalidCreds"})", R"({"status":false,"msg":"msg is missing"})"},
      {"an empty optional text is removed", ServerEvents::ERROR(), R"({"type":"T","msg":"m","call":""})",
       R"({"status":true,"data":{"type":"T","msg":"m"}})"},
      {"a bad value only of its own type", ServerCalls::GET_CHAT_MESSAGES(),
       R"({"chatid":"c","count_messages":0,"messages_after_ts":0})", R"({"status":true,"data":{"chatid":"c","messages_after_ts":0}})"},
  };
  // One validator serves every row, so a row that fails must leave nothing behind that alters the
  // next.
  ServerDataValidator validator;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Decoding inside the loop gives each row a table of its own, which matters because validate()
    // can change the record it is handed.
    Value result = validator.validate(decode(c.record), c.schema);
    // The expected text is decoded and encoded again, so line breaks and spacing in the raw
    // strings do not count. It also lets the friends row write its empty list as {}, since an
    // empty table has one encoded form.
    EXPECT_EQ(encode(result), encode(decode(c.result)));
  }
}

// Validation works on the caller's own tables and does not roll back. A caller that needs the
// original after a call, even a failed one, has to copy it first.
TEST(ServerDataValidator, TheRecordPassedInIsChangedAsTheRulesGo) {
  ServerDataValidator validator;
  // The first entry is valid but has a field to lose; the second has colony_size without
  // total_resources, so the failure comes only after the first entry has been handled.
  Value friends = decode(R"({"list":[{"userid":"a","extra":1},{"userid":"b","colonyInfo":{"colony_size":1}}]})");
  Value result = validator.validate(friends, ServerEvents::FRIENDS());
  EXPECT_EQ(result["msg"], Value("total_resources is missing"));
  // Lists count from 1, so this is the first entry, now without its extra field.
  EXPECT_EQ(encode(friends["list"][1]), R"({"userid":"a"})") << "the first entry was reduced before the second failed";

  Value login = decode(R"({"userid":"u","secret":"s","stateChecksum":""})");
  // An assertion that stops the test, because the checks below only mean something after a
  // successful validation.
  ASSERT_TRUE(validator.validate(login, ServerCalls::LOGIN())["status"].asBool());
  EXPECT_TRUE(login["stateChecksum"].isNil()) << "removed from the record itself";
  EXPECT_EQ(login["secret"], Value("s"));
}

// An empty schema and an absent one differ: the first allows no fields and gives empty data, the
// second is refused like an absent record.
TEST(ServerDataValidator, EmptyAndRedundantSchemas) {
  ServerDataValidator validator;
  Value record = decode(R"({"a":1,"n":{"k":"v","extra":2}})");
  // Only the result loses its top-level fields here. The same record still supplies a and n to the
  // nested validation further down.
  EXPECT_EQ(encode(validator.validate(record, Value::table())), R"({"status":true,"data":{}})");
  EXPECT_EQ(encode(validator.validate(record, Value())), R"({"status":false,"msg":"Validator or data are empty"})");

  // The keys N and K are only labels in the schema; the field names looked up in the record are
  // the n and k given to the rules.
  Value nested = Value::record({{"N", ServerDataValidator::recordRule(
                                          "n", true, {}, Value::record({{"K", ServerDataValidator::rule("k", true, "string", {""})}}))}});
  // The third argument keeps unknown fields at the top level only: a has no rule and stays, while
  // extra inside n is still removed.
  Value kept = validator.validate(record, nested, true);
  EXPECT_EQ(encode(kept), R"({"status":true,"data":{"a":1,"n":{"k":"v"}}})") << "kept at the top, reduced inside";

  Value looseRule = ServerDataValidator::recordRule("n", true, {}, Value::record({{"K", ServerDataValidator::rule("k", true, "string", {""})}}));
  // Set on a record's rule, this keeps the unknown fields of that one record, without the third
  // argument to validate().
  looseRule.set("REDUNDANT", true);
  // A fresh record, because the n of the earlier one may already have lost its extra field.
  Value inner = decode(R"({"n":{"k":"v","extra":2}})");
  EXPECT_EQ(encode(validator.validate(inner, Value::record({{"N", looseRule}}))), R"({"status":true,"data":{"n":{"k":"v","extra":2}}})");
}

}  // namespace
}  // namespace kelmora
