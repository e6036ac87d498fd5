#include "platform/core/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/core/CoreLog.h"
#include "platform/core/Object.h"

#if __has_include(<mimalloc.h>)
#include <mimalloc.h>
// Present only when the program is linked with mimalloc.
#pragma weak mi_option_set
#define KEL_HAS_MIMALLOC_HEADER 1
#endif

namespace kelmora {

namespace {
#ifdef KEL_HAS_MIMALLOC_HEADER
// A document's tree is freed and the next one built within milliseconds (a save and its read, a
// colony's load): memory freed stays with the allocator for a second rather than the default
// 25 ms, so the next tree does not fault every page of it in again from the system. Here since
// every program links this file.
[[maybe_unused]] const bool kAllocatorSet = [] {
  if (mi_option_set) mi_option_set(mi_option_decommit_delay, 1000);
  return true;
}();
#endif

const std::string kEmptyString;
const TablePtr kNullTable;
const ObjectPtr kNullObject;
const FunctionPtr kNullFunction;
constexpr std::string_view kLogger = "kelmora.Value";
}  // namespace

const char* typeName(Type t) {
  switch (t) {
    case Type::Nil: return "nil";
    case Type::Boolean: return "boolean";
    case Type::Number: return "number";
    case Type::String: return "string";
    case Type::Table: return "table";
    case Type::Object: return "userdata";
    case Type::Function: return "function";
  }
  return "?";
}

std::string formatNumber(double d) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%.14g", d);
  return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

Value toNumber(const Value& v) {
  if (v.isNumber()) return v;
  if (!v.isString()) return {};
  const std::string& s = v.asString();
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(" \t\r\n");
  std::string_view body(s.data() + b, e - b + 1);
  // Hexadecimal integers, as Lua's tonumber accepts them.
  std::string_view digits = body;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    unsigned long long h = 0;
    auto r = std::from_chars(digits.data() + 2, digits.data() + digits.size(), h, 16);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return {};
    double d = static_cast<double>(h);
    return negative ? -d : d;
  }
  if (!body.empty() && body[0] == '+') body.remove_prefix(1);
  double d = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), d);
  if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return {};
  return d;
}

// ---- Value ----------------------------------------------------------------------------------

Value Value::table() { return Value(std::make_shared<Table>()); }

Value Value::record(std::initializer_list<std::pair<Value, Value>> entries) {
  auto t = std::make_shared<Table>();
  for (const auto& [k, v] : entries) t->set(k, v);
  return Value(std::move(t));
}

Value Value::list(std::initializer_list<Value> items) {
  auto t = std::make_shared<Table>();
  for (const auto& v : items) t->appendRaw(v);
  t->trimTrailingHoles();
  return Value(std::move(t));
}

Value Value::list(std::vector<Value> items) {
  auto t = std::make_shared<Table>();
  for (auto& v : items) t->appendRaw(std::move(v));
  t->trimTrailingHoles();
  return Value(std::move(t));
}

Value Value::function(NativeFunction fn, std::string name) {
  return Value(std::make_shared<Function>(Function{std::move(fn), std::move(name)}));
}

int Value::asInt(int fallback) const noexcept {
  if (!isNumber()) return fallback;
  double d = std::get<double>(v_);
  if (!std::isfinite(d)) return fallback;
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(d);
}

std::int64_t Value::asInt64(std::int64_t fallback) const noexcept {
  if (!isNumber()) return fallback;
  double d = std::get<double>(v_);
  if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return fallback;
  return static_cast<std::int64_t>(d);
}

const std::string& Value::asString() const noexcept {
  return isString() ? std::get<std::string>(v_) : kEmptyString;
}
const TablePtr& Value::asTable() const noexcept { return isTable() ? std::get<TablePtr>(v_) : kNullTable; }
const ObjectPtr& Value::asObject() const noexcept { return isObject() ? std::get<ObjectPtr>(v_) : kNullObject; }
const FunctionPtr& Value::asFunction() const noexcept {
  return isFunction() ? std::get<FunctionPtr>(v_) : kNullFunction;
}

Value Value::call(const Args& args) const {
  if (!isFunction() || !std::get<FunctionPtr>(v_)->fn) {
    coreLog(LogLevel::Error, kLogger, std::string("attempt to call a ") + typeName(type()) + " value");
    return {};
  }
  return std::get<FunctionPtr>(v_)->fn(args);
}

Value Value::get(const Value& key) const {
  if (!isTable()) return {};
  return std::get<TablePtr>(v_)->get(key);
}

const Value& Value::set(const Value& key, Value value) const {
  if (!isTable()) {
    coreLog(LogLevel::Error, kLogger,
            std::string("attempt to index a ") + typeName(type()) + " value with key " + key.toString());
    return *this;
  }
  std::get<TablePtr>(v_)->set(key, std::move(value));
  return *this;
}

Value Value::path(std::string_view dotted) const {
  Value cur = *this;
  while (!dotted.empty()) {
    auto dot = dotted.find('.');
    std::string_view step = dotted.substr(0, dot);
    cur = cur.get(Value(step));
    if (cur.isNil()) return {};
    if (dot == std::string_view::npos) break;
    dotted.remove_prefix(dot + 1);
  }
  return cur;
}

std::size_t Value::len() const noexcept {
  if (isTable()) return std::get<TablePtr>(v_)->length();
  if (isString()) return std::get<std::string>(v_).size();
  return 0;
}

void Value::append(Value value) const {
  if (!isTable()) {
    coreLog(LogLevel::Error, kLogger, std::string("attempt to append to a ") + typeName(type()) + " value");
    return;
  }
  std::get<TablePtr>(v_)->append(std::move(value));
}

bool Value::operator==(const Value& o) const noexcept {
  if (v_.index() != o.v_.index()) return false;
  switch (type()) {
    case Type::Nil: return true;
    case Type::Boolean: return std::get<bool>(v_) == std::get<bool>(o.v_);
    case Type::Number: return std::get<double>(v_) == std::get<double>(o.v_);
    case Type::String: return std::get<std::string>(v_) == std::get<std::string>(o.v_);
    default: return identity() == o.identity();
  }
}

std::size_t Value::hash() const noexcept {
  switch (type()) {
    case Type::Nil: return 0;
    case Type::Boolean: return std::get<bool>(v_) ? 1 : 2;
    case Type::Number: {
      double d = std::get<double>(v_);
      if (d == 0) d = 0;  // -0 and 0 are one key
      return std::hash<double>{}(d);
    }
    case Type::String: return std::hash<std::string>{}(std::get<std::string>(v_));
    default: return std::hash<const void*>{}(identity());
  }
}

const void* Value::identity() const noexcept {
  switch (type()) {
    case Type::Table: return std::get<TablePtr>(v_).get();
    case Type::Object: return std::get<ObjectPtr>(v_).get();
    case Type::Function: return std::get<FunctionPtr>(v_).get();
    default: return nullptr;
  }
}

std::string Value::toString() const {
  switch (type()) {
    case Type::Nil: return "nil";
    case Type::Boolean: return std::get<bool>(v_) ? "true" : "false";
    case Type::Number: return formatNumber(std::get<double>(v_));
    case Type::String: return std::get<std::string>(v_);
    case Type::Object: return std::get<ObjectPtr>(v_)->toString();
    default: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s: %p", typeName(type()), identity());
      return buf;
    }
  }
}

// ---- Table ----------------------------------------------------------------------------------

bool Table::arrayIndex(const Value& key, std::size_t& index) noexcept {
  if (!key.isNumber()) return false;
  double d = key.asNumber();
  if (!(d >= 1) || d > 4294967295.0) return false;
  double f = std::floor(d);
  if (f != d) return false;
  index = static_cast<std::size_t>(d);
  return true;
}

Value Table::get(const Value& key) const {
  if (!fallback_) return rawGet(key);
  Value v = rawGet(key);
  if (v.isNil()) return (*fallback_)(*this, key);
  return v;
}

void Table::setIndexFallback(IndexFallback fallback) {
  if (fallback) {
    fallback_ = std::make_unique<IndexFallback>(std::move(fallback));
  } else {
    fallback_.reset();
  }
}

namespace {
// Raw key equality, inlined for the in-place search of small hash parts.
bool sameKey(const Value& a, const Value& b) noexcept {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Type::String: return a.asString() == b.asString();
    case Type::Number: return a.asNumber() == b.asNumber();
    default: return a == b;
  }
}
}  // namespace

std::size_t Table::findHash(const Value& key) const noexcept {
  if (index_) {
    auto it = index_->find(key);
    return it == index_->end() ? npos : it->second;
  }
  for (std::size_t i = 0; i < hash_.size(); ++i) {
    if (!hash_[i].value.isNil() && sameKey(hash_[i].key, key)) return i;
  }
  return npos;
}

void Table::buildIndex() {
  index_ = std::make_unique<Index>();
  index_->reserve(hashCount() * 2);
  for (std::size_t i = 0; i < hash_.size(); ++i) {
    if (!hash_[i].value.isNil()) index_->emplace(hash_[i].key, i);
  }
}

Value Table::rawGet(const Value& key) const {
  std::size_t i;
  if (arrayIndex(key, i) && i <= array_.size()) return array_[i - 1];
  if (hashCount() == 0) return {};
  std::size_t at = findHash(key);
  if (at == npos) return {};
  return hash_[at].value;
}

void Table::set(const Value& key, Value value) {
  ++version_;
  if (key.isNil() || (key.isNumber() && std::isnan(key.asNumber()))) {
    coreLog(LogLevel::Error, "kelmora.Table", std::string("table index is ") + (key.isNil() ? "nil" : "NaN"));
    return;
  }
  std::size_t i;
  if (arrayIndex(key, i)) {
    if (i <= array_.size()) {
      array_[i - 1] = std::move(value);
      if (i == array_.size()) {
        while (!array_.empty() && array_.back().isNil()) array_.pop_back();
      }
      return;
    }
    if (i == array_.size() + 1) {
      eraseHash(key);
      if (value.isNil()) return;
      if (array_.capacity() == 0) array_.reserve(4);
      array_.push_back(std::move(value));
      migrateFromHash();
      return;
    }
  }
  std::size_t at = hashCount() == 0 ? npos : findHash(key);
  if (value.isNil()) {
    if (at != npos) {
      if (index_) index_->erase(hash_[at].key);
      hash_[at] = Entry{};
      ++tombstones_;
      if (tombstones_ > 32 && tombstones_ * 2 > hash_.size()) compact();
    }
    return;
  }
  if (at != npos) {
    hash_[at].value = std::move(value);
    return;
  }
  Value k = key;
  if (k.isNumber() && k.asNumber() == 0) k = Value(0.0);  // one key for -0 and 0
  if (hash_.capacity() == 0) hash_.reserve(4);
  if (index_) index_->emplace(k, hash_.size());
  hash_.push_back(Entry{std::move(k), std::move(value)});
  if (!index_ && hashCount() > kIndexFrom) buildIndex();
}

void Table::eraseHash(const Value& key) {
  if (hashCount() == 0) return;
  std::size_t at = findHash(key);
  if (at == npos) return;
  if (index_) index_->erase(hash_[at].key);
  hash_[at] = Entry{};
  ++tombstones_;
}

void Table::migrateFromHash() {
  // Keys n+1, n+2, ... that were waiting in the hash part join the array part.
  while (hashCount() != 0) {
    Value next(static_cast<double>(array_.size() + 1));
    std::size_t at = findHash(next);
    if (at == npos) break;
    Value v = std::move(hash_[at].value);
    if (index_) index_->erase(hash_[at].key);
    hash_[at] = Entry{};
    ++tombstones_;
    array_.push_back(std::move(v));
  }
}

void Table::compact() {
  std::vector<Entry> kept;
  kept.reserve(hashCount());
  for (auto& e : hash_) {
    if (!e.value.isNil()) kept.push_back(std::move(e));
  }
  hash_ = std::move(kept);
  tombstones_ = 0;
  if (index_) buildIndex();
}

void Table::append(Value value) {
  ++version_;
  if (value.isNil()) return;
  if (array_.capacity() == 0) array_.reserve(4);
  array_.push_back(std::move(value));
  if (hashCount() != 0) migrateFromHash();
}

void Table::appendRaw(Value value) {
  ++version_;
  if (array_.capacity() == 0) array_.reserve(4);
  array_.push_back(std::move(value));
  if (hashCount() != 0) migrateFromHash();
}

void Table::trimTrailingHoles() {
  ++version_;
  while (!array_.empty() && array_.back().isNil()) array_.pop_back();
}

void Table::insert(std::size_t pos, Value value) {
  ++version_;
  if (pos < 1 || pos > array_.size() + 1) {
    coreLog(LogLevel::Error, "kelmora.Table", "bad argument to insert: position out of bounds");
    return;
  }
  if (value.isNil()) {
    if (pos == array_.size() + 1) return;
  }
  array_.insert(array_.begin() + static_cast<std::ptrdiff_t>(pos - 1), std::move(value));
  while (!array_.empty() && array_.back().isNil()) array_.pop_back();
  if (hashCount() != 0) migrateFromHash();
}

Value Table::remove(std::size_t pos) {
  ++version_;
  if (pos < 1 || pos > array_.size()) return {};
  Value v = std::move(array_[pos - 1]);
  array_.erase(array_.begin() + static_cast<std::ptrdiff_t>(pos - 1));
  while (!array_.empty() && array_.back().isNil()) array_.pop_back();
  return v;
}

Value Table::removeLast() { return remove(array_.size()); }

void Table::clear() {
  ++version_;
  array_.clear();
  hash_.clear();
  index_.reset();
  tombstones_ = 0;
}

std::size_t Table::count() const noexcept {
  std::size_t n = hashCount();
  for (const auto& v : array_) {
    if (!v.isNil()) ++n;
  }
  return n;
}

bool Table::isSequence() const noexcept {
  if (hashCount() != 0 || array_.empty()) return false;
  for (const auto& v : array_) {
    if (v.isNil()) return false;
  }
  return true;
}

bool Table::hasArrayHoles() const noexcept {
  for (const auto& v : array_) {
    if (v.isNil()) return true;
  }
  return false;
}

Value* TableBuilder::newTextKey(Value& key) {
  auto& hash = t_.hash_;
  if (t_.index_) {
    if (t_.index_->find(key) != t_.index_->end()) return nullptr;
  } else if (!hash.empty()) {
    // The hash part of a table being built holds text keys only.
    const std::string& text = key.asString();
    for (const auto& e : hash) {
      if (!e.value.isNil() && e.key.asString() == text) return nullptr;
    }
  }
  ++t_.version_;
  if (hash.capacity() == 0) hash.reserve(4);
  // The key moves into its entry once: the entry is made empty in its place and the key made
  // over its nil one.
  Table::Entry& e = hash.emplace_back();
  std::destroy_at(&e.key);
  std::construct_at(&e.key, std::move(key));
  return &e.value;
}

void TableBuilder::endKey() {
  auto& hash = t_.hash_;
  if (hash.back().value.isNil()) {
    hash.pop_back();
    return;
  }
  if (t_.index_) {
    t_.index_->emplace(hash.back().key, hash.size() - 1);
  } else if (t_.hashCount() > Table::kIndexFrom) {
    t_.buildIndex();
  }
}

std::vector<std::pair<Value, Value>> Table::entries() const {
  std::vector<std::pair<Value, Value>> out;
  out.reserve(array_.size() + hashCount());
  forEach([&](const Value& k, const Value& v) { out.emplace_back(k, v); });
  return out;
}

}  // namespace kelmora
