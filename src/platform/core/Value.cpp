#include "platform/core/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

void Value::copyFrom(const Value& o) {
  switch (o.tag_) {
    case Type::String: new (&str_) std::string(o.str_); break;
    case Type::Table: new (&table_) TablePtr(o.table_); break;
    case Type::Object: new (&object_) ObjectPtr(o.object_); break;
    case Type::Function: new (&function_) FunctionPtr(o.function_); break;
    default: raw_ = o.raw_; break;
  }
}

void Value::moveFrom(Value&& o) noexcept {
  switch (o.tag_) {
    case Type::String: new (&str_) std::string(std::move(o.str_)); break;
    case Type::Table: new (&table_) TablePtr(std::move(o.table_)); break;
    case Type::Object: new (&object_) ObjectPtr(std::move(o.object_)); break;
    case Type::Function: new (&function_) FunctionPtr(std::move(o.function_)); break;
    default: raw_ = o.raw_; break;
  }
}

void Value::destroy() noexcept {
  switch (tag_) {
    case Type::String: str_.~basic_string(); break;
    case Type::Table: table_.~TablePtr(); break;
    case Type::Object: object_.~ObjectPtr(); break;
    case Type::Function: function_.~FunctionPtr(); break;
    default: break;
  }
}

void Value::assignFrom(const Value& o) {
  if (this == &o) return;
  if (o.tag_ < Type::String) {
    // Read before letting go: the source may live inside what this value holds.
    std::uint64_t bits = o.raw_;
    Type tag = o.tag_;
    destroy();
    raw_ = bits;
    tag_ = tag;
    return;
  }
  if (tag_ == o.tag_) {
    switch (tag_) {
      case Type::String: str_ = o.str_; return;
      case Type::Table: table_ = o.table_; return;
      case Type::Object: object_ = o.object_; return;
      case Type::Function: function_ = o.function_; return;
      default: raw_ = o.raw_; return;
    }
  }
  // The source may live inside a table, object or function this value holds: keep that alive
  // until the source is copied.
  Value held;
  if (tag_ >= Type::Table) {
    held.tag_ = tag_;
    held.moveFrom(std::move(*this));
  }
  if (tag_ >= Type::String) destroy();
  tag_ = Type::Nil;
  raw_ = 0;
  copyFrom(o);
  tag_ = o.tag_;
}

void Value::assignFrom(Value&& o) noexcept {
  if (this == &o) return;
  if (o.tag_ < Type::String) {
    // Read before letting go: the source may live inside what this value holds.
    std::uint64_t bits = o.raw_;
    Type tag = o.tag_;
    destroy();
    raw_ = bits;
    tag_ = tag;
    return;
  }
  if (tag_ == o.tag_) {
    switch (tag_) {
      case Type::String: str_ = std::move(o.str_); return;
      case Type::Table: table_ = std::move(o.table_); return;
      case Type::Object: object_ = std::move(o.object_); return;
      case Type::Function: function_ = std::move(o.function_); return;
      default: raw_ = o.raw_; return;
    }
  }
  Value held;
  if (tag_ >= Type::Table) {
    held.tag_ = tag_;
    held.moveFrom(std::move(*this));
  }
  if (tag_ >= Type::String) destroy();
  tag_ = o.tag_;
  moveFrom(std::move(o));
}

Value Value::table() { return Value(std::make_shared<Table>()); }

Value Value::record(std::initializer_list<std::pair<Value, Value>> entries) {
  auto t = std::make_shared<Table>();
  t->hash_.reserve(entries.size());
  for (const auto& [k, v] : entries) t->set(k, v);
  return Value(std::move(t));
}

Value Value::list(std::initializer_list<Value> items) {
  auto t = std::make_shared<Table>();
  t->array_.reserve(items.size());
  for (const auto& v : items) t->appendRaw(v);
  t->trimTrailingHoles();
  return Value(std::move(t));
}

Value Value::list(std::vector<Value> items) {
  auto t = std::make_shared<Table>();
  t->array_.reserve(items.size());
  for (auto& v : items) t->appendRaw(std::move(v));
  t->trimTrailingHoles();
  return Value(std::move(t));
}

Value Value::function(NativeFunction fn, std::string name) {
  return Value(std::make_shared<Function>(Function{std::move(fn), std::move(name)}));
}

int Value::asInt(int fallback) const noexcept {
  if (!isNumber()) return fallback;
  double d = num_;
  if (!std::isfinite(d)) return fallback;
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(d);
}

std::int64_t Value::asInt64(std::int64_t fallback) const noexcept {
  if (!isNumber()) return fallback;
  double d = num_;
  if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return fallback;
  return static_cast<std::int64_t>(d);
}

Value Value::call(const Args& args) const {
  if (!isFunction() || !function_->fn) {
    coreLog(LogLevel::Error, kLogger, std::string("attempt to call a ") + typeName(type()) + " value");
    return {};
  }
  return function_->fn(args);
}

const Value& Value::set(const Value& key, Value value) const {
  if (!isTable()) {
    coreLog(LogLevel::Error, kLogger,
            std::string("attempt to index a ") + typeName(type()) + " value with key " + key.toString());
    return *this;
  }
  table_->set(key, std::move(value));
  return *this;
}

const Value& Value::setText(std::string_view key, Value value) const {
  if (!isTable()) {
    coreLog(LogLevel::Error, kLogger,
            std::string("attempt to index a ") + typeName(type()) + " value with key " + std::string(key));
    return *this;
  }
  table_->set(key, std::move(value));
  return *this;
}

Value Value::path(std::string_view dotted) const {
  Value cur = *this;
  while (!dotted.empty()) {
    auto dot = dotted.find('.');
    std::string_view step = dotted.substr(0, dot);
    cur = cur.get(step);
    if (cur.isNil()) return {};
    if (dot == std::string_view::npos) break;
    dotted.remove_prefix(dot + 1);
  }
  return cur;
}

std::size_t Value::len() const noexcept {
  if (isTable()) return table_->length();
  if (isString()) return str_.size();
  return 0;
}

void Value::append(Value value) const {
  if (!isTable()) {
    coreLog(LogLevel::Error, kLogger, std::string("attempt to append to a ") + typeName(type()) + " value");
    return;
  }
  table_->append(std::move(value));
}

bool Value::operator==(const Value& o) const noexcept {
  if (tag_ != o.tag_) return false;
  switch (tag_) {
    case Type::Nil: return true;
    case Type::Boolean: return raw_ == o.raw_;
    case Type::Number: return num_ == o.num_;
    case Type::String: return str_ == o.str_;
    default: return identity() == o.identity();
  }
}

std::size_t Value::hash() const noexcept {
  switch (type()) {
    case Type::Nil: return 0;
    case Type::Boolean: return raw_ != 0 ? 1 : 2;
    case Type::Number: {
      double d = num_;
      if (d == 0) d = 0;  // -0 and 0 are one key
      return std::hash<double>{}(d);
    }
    case Type::String: return hashText(str_);
    default: return std::hash<const void*>{}(identity());
  }
}

const void* Value::identity() const noexcept {
  switch (type()) {
    case Type::Table: return table_.get();
    case Type::Object: return object_.get();
    case Type::Function: return function_.get();
    default: return nullptr;
  }
}

std::string Value::toString() const {
  switch (type()) {
    case Type::Nil: return "nil";
    case Type::Boolean: return raw_ != 0 ? "true" : "false";
    case Type::Number: return formatNumber(num_);
    case Type::String: return str_;
    case Type::Object: return object_->toString();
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
  // In this range truncation gives the key back exactly when it is whole.
  const auto i = static_cast<std::size_t>(d);
  if (static_cast<double>(i) != d) return false;
  index = i;
  return true;
}

namespace {
std::uint64_t load64(const char* p) noexcept {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
std::uint64_t load32(const char* p) noexcept {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Text equality without a call for the short keys records use: overlapping word loads cover
// every length up to 16.
[[gnu::always_inline]] inline bool sameText(const Value& k, std::string_view key) noexcept {
  if (!k.isString()) return false;
  const std::string& s = k.asString();
  const std::size_t n = key.size();
  if (s.size() != n) return false;
  const char* a = s.data();
  const char* b = key.data();
  if (n >= 8) {
    if (n > 16) return std::memcmp(a, b, n) == 0;
    return load64(a) == load64(b) && load64(a + n - 8) == load64(b + n - 8);
  }
  if (n >= 4) return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The index's own hash of a key. Never seen outside a table, so it need not be Value::hash():
// a few multiplications for a short text instead of a call into the standard library's hash.
std::uint64_t mixWord(std::uint64_t h, std::uint64_t v) noexcept {
  h ^= v;
  h *= 0x9FB21C651E98DF25ull;
  return h ^ (h >> 29);
}

std::size_t indexHash(std::string_view s) noexcept {
  const char* p = s.data();
  std::size_t n = s.size();
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (static_cast<std::uint64_t>(n) * 0xFF51AFD7ED558CCDull);
  while (n > 8) {
    h = mixWord(h, load64(p));
    p += 8;
    n -= 8;
  }
  std::uint64_t tail = 0;
  if (n >= 4) {
    tail = (load32(p) << 32) | load32(p + n - 4);
  } else if (n > 0) {
    tail = (std::uint64_t{static_cast<unsigned char>(p[0])} << 16) |
           (std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) | static_cast<unsigned char>(p[n - 1]);
  }
  h = mixWord(h, tail);
  return static_cast<std::size_t>(h ^ (h >> 32));
}

std::size_t indexHash(const Value& key) noexcept {
  if (key.isString()) return indexHash(std::string_view(key.asString()));
  if (key.isNumber()) {
    double d = key.asNumber();
    if (d == 0) d = 0;  // -0 and 0 are one key
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return static_cast<std::size_t>(mixWord(0x2545F4914F6CDD1Dull, bits));
  }
  return key.hash();
}
}  // namespace

// Positions of the live hash_ entries, open-addressed by their keys' hashes. A slot keeps the
// whole hash, so growing never rehashes a key and a probe compares keys only on a hash match.
class Table::Index {
 public:
  explicit Index(std::size_t entries) { reset(capacityFor(entries)); }

  // Position of the entry whose key has this hash and satisfies `same`, or npos.
  template <typename Same>
  std::size_t find(std::size_t hash, const Same& same) const noexcept {
    for (std::size_t i = home(hash);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.pos == kEmpty) return npos;
      if (s.hash == hash && s.pos != kErased && same(s.pos)) return s.pos;
    }
  }
  // Adds the entry at `pos`, whose key the index does not hold yet.
  void insert(std::size_t hash, std::size_t pos) {
    if ((used_ + 1) * 2 > mask_ + 1) rehash(capacityFor(live_ + 1));
    std::size_t i = home(hash);
    while (slots_[i].pos < kErased) i = (i + 1) & mask_;
    if (slots_[i].pos == kEmpty) ++used_;
    slots_[i] = Slot{hash, pos};
    ++live_;
  }
  void emplace(const Value& key, std::size_t pos) { insert(indexHash(key), pos); }
  // Drops the entry at `pos`, whose key has this hash.
  void erase(std::size_t hash, std::size_t pos) noexcept {
    for (std::size_t i = home(hash);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.pos == kEmpty) return;
      if (s.pos == pos) {
        s.pos = kErased;
        --live_;
        return;
      }
    }
  }

 private:
  struct Slot {
    std::size_t hash;
    std::size_t pos;
  };
  static constexpr std::size_t kEmpty = npos;
  static constexpr std::size_t kErased = npos - 1;

  // At most half the slots in use keeps probes short.
  static std::size_t capacityFor(std::size_t entries) noexcept {
    std::size_t cap = 16;
    while (cap < entries * 2) cap *= 2;
    return cap;
  }
  // Fibonacci hashing: the top bits of a multiplied hash spread pointer and small-number keys too.
  std::size_t home(std::size_t hash) const noexcept {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void reset(std::size_t cap) {
    slots_ = std::make_unique_for_overwrite<Slot[]>(cap);
    for (std::size_t i = 0; i < cap; ++i) slots_[i].pos = kEmpty;
    mask_ = cap - 1;
    shift_ = 64;
    while (cap > 1) {
      cap >>= 1;
      --shift_;
    }
    used_ = 0;
    live_ = 0;
  }
  void rehash(std::size_t cap) {
    std::unique_ptr<Slot[]> old = std::move(slots_);
    std::size_t oldCap = mask_ + 1;
    reset(cap);
    for (std::size_t i = 0; i < oldCap; ++i) {
      if (old[i].pos < kErased) {
        std::size_t j = home(old[i].hash);
        while (slots_[j].pos != kEmpty) j = (j + 1) & mask_;
        slots_[j] = old[i];
        ++used_;
        ++live_;
      }
    }
  }

  std::unique_ptr<Slot[]> slots_;
  std::size_t mask_ = 0;
  unsigned shift_ = 64;
  std::size_t used_ = 0;  // live and erased slots
  std::size_t live_ = 0;
};

Table::Table() noexcept = default;

namespace {
// The room a table is made with, asked for by withRoom and placed after the table's own block by
// the allocator below (one request at a time on each thread).
struct RoomRequest {
  std::size_t bytes = 0;
  void* room = nullptr;
};
thread_local RoomRequest tRoom;

// Makes a shared table's block with the requested room after it; the block is freed whole.
template <typename T>
struct WithRoom {
  using value_type = T;
  WithRoom() noexcept = default;
  template <typename U>
  WithRoom(const WithRoom<U>&) noexcept {}
  T* allocate(std::size_t n) {
    constexpr std::size_t kAlign = alignof(std::max_align_t);
    const std::size_t head = (n * sizeof(T) + kAlign - 1) & ~(kAlign - 1);
    char* p = static_cast<char*>(::operator new(head + tRoom.bytes));
    tRoom.room = p + head;
    return reinterpret_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) noexcept { ::operator delete(p); }
  template <typename U>
  bool operator==(const WithRoom<U>&) const noexcept {
    return true;
  }
};
}  // namespace

TablePtr Table::withRoom(std::size_t keys) {
  if (keys == 0) return std::make_shared<Table>();
  tRoom.bytes = keys * sizeof(Entry);
  auto t = std::allocate_shared<Table>(WithRoom<Table>());
  t->hash_.adopt(tRoom.room, keys);
  return t;
}

TablePtr Table::withItems(std::size_t items) {
  if (items == 0) return std::make_shared<Table>();
  tRoom.bytes = items * sizeof(Value);
  auto t = std::allocate_shared<Table>(WithRoom<Table>());
  t->array_.adopt(tRoom.room, items);
  return t;
}
// A freed document lets go of a table's every key and value here: their destroys are made part
// of this loop rather than a call per entry (most are short texts and numbers with nothing to free).
[[gnu::flatten]] Table::~Table() = default;

Value Table::get(const Value& key) const {
  if (key.isString()) {
    if (hashCount() != 0) {
      std::size_t at = findText(key.asString());
      if (at != npos) return hash_[at].value;
    }
    return fallback_ ? (*fallback_)(*this, key) : Value();
  }
  if (!fallback_) return rawGet(key);
  Value v = rawGet(key);
  if (v.isNil()) return (*fallback_)(*this, key);
  return v;
}

// The read every literal key takes: one search, made part of this call, and a key Value only for
// the fallback.
[[gnu::flatten]] Value Table::get(std::string_view key) const {
  if (hashCount() != 0) {
    std::size_t at = findText(key);
    if (at != npos) return hash_[at].value;
  }
  return fallback_ ? (*fallback_)(*this, Value(key)) : Value();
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
    case Type::String: return sameText(b, a.asString());
    case Type::Number: return a.asNumber() == b.asNumber();
    default: return a == b;
  }
}
}  // namespace

std::size_t Table::findHash(const Value& key) const noexcept {
  if (key.isString()) return findText(key.asString());
  if (index_) {
    return index_->find(indexHash(key), [&](std::size_t pos) { return sameKey(hash_[pos].key, key); });
  }
  const Entry* e = hash_.data();
  const std::size_t n = hash_.size();
  if (key.isNumber()) {
    // Number keys (cells, ids) compare as doubles in place; removed entries have nil keys.
    const double d = key.asNumber();
    for (std::size_t i = 0; i < n; ++i) {
      if (e[i].key.isNumber() && e[i].key.asNumber() == d && !e[i].value.isNil()) return i;
    }
    return npos;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!e[i].value.isNil() && sameKey(e[i].key, key)) return i;
  }
  return npos;
}

std::size_t Table::findText(std::string_view key) const noexcept {
  if (index_) {
    return index_->find(indexHash(key), [&](std::size_t pos) { return sameText(hash_[pos].key, key); });
  }
  const Entry* e = hash_.data();
  const std::size_t n = hash_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (sameText(e[i].key, key) && !e[i].value.isNil()) return i;
  }
  return npos;
}

void Table::buildIndex() {
  index_ = std::make_unique<Index>(hashCount());
  for (std::size_t i = 0; i < hash_.size(); ++i) {
    if (!hash_[i].value.isNil()) index_->insert(indexHash(hash_[i].key), i);
  }
}

[[gnu::flatten]] Value Table::rawGet(const Value& key) const {
  if (key.isString()) return rawGetText(key.asString());
  std::size_t i;
  if (arrayIndex(key, i) && i <= array_.size()) return array_[i - 1];
  if (hashCount() == 0) return {};
  std::size_t at = findHash(key);
  if (at == npos) return {};
  return hash_[at].value;
}

[[gnu::flatten]] Value Table::rawGetText(std::string_view key) const {
  if (hashCount() == 0) return {};
  std::size_t at = findText(key);
  if (at == npos) return {};
  return hash_[at].value;
}

bool Table::has(const Value& key) const noexcept {
  if (key.isString()) return hasText(key.asString());
  std::size_t i;
  if (arrayIndex(key, i) && i <= array_.size()) return !array_[i - 1].isNil();
  return hashCount() != 0 && findHash(key) != npos;
}

bool Table::hasText(std::string_view key) const noexcept {
  return hashCount() != 0 && findText(key) != npos;
}

void Table::removeAt(std::size_t at) noexcept {
  if (index_) index_->erase(indexHash(hash_[at].key), at);
  hash_[at].key = Value();
  hash_[at].value = Value();
  ++tombstones_;
}

void Table::set(const Value& key, Value value) {
  if (key.isString()) {
    set(std::string_view(key.asString()), std::move(value));
    return;
  }
  ++version_;
  if (key.isNil() || (key.isNumber() && std::isnan(key.asNumber()))) {
    coreLog(LogLevel::Error, "kelmora.Table", std::string("table index is ") + (key.isNil() ? "nil" : "NaN"));
    return;
  }
  std::size_t i;
  if (arrayIndex(key, i)) {
    if (i <= array_.size()) {
      const bool nil = value.isNil();
      array_[i - 1] = std::move(value);
      if (i == array_.size()) {
        while (!array_.empty() && array_.back().isNil()) array_.pop_back();
      } else if (nil) {
        holes_ = true;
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
      removeAt(at);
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
  hash_.emplace_back(std::move(k), std::move(value));
  if (index_) {
    index_->emplace(hash_.back().key, hash_.size() - 1);
  } else if (hashCount() > kIndexFrom) {
    buildIndex();
  }
}

void Table::set(std::string_view key, Value value) {
  ++version_;
  std::size_t h = 0;
  std::size_t at = npos;
  if (index_) {
    h = indexHash(key);
    at = index_->find(h, [&](std::size_t pos) { return sameText(hash_[pos].key, key); });
  } else if (hashCount() != 0) {
    at = findText(key);
  }
  if (value.isNil()) {
    if (at != npos) {
      removeAt(at);
      if (tombstones_ > 32 && tombstones_ * 2 > hash_.size()) compact();
    }
    return;
  }
  if (at != npos) {
    hash_[at].value = std::move(value);
    return;
  }
  // The entry is made before the vector lets go of old storage (emplace_back builds the new
  // element first), so `key` may point into this table's own entries.
  if (hash_.capacity() == 0) hash_.reserve(4);
  hash_.emplace_back(Value(key), std::move(value));
  if (index_) {
    index_->insert(h, hash_.size() - 1);
  } else if (hashCount() > kIndexFrom) {
    buildIndex();
  }
}

void Table::eraseHash(const Value& key) {
  if (hashCount() == 0) return;
  std::size_t at = findHash(key);
  if (at == npos) return;
  removeAt(at);
}

void Table::migrateFromHash() {
  // Keys n+1, n+2, ... that were waiting in the hash part join the array part.
  while (hashCount() != 0) {
    Value next(static_cast<double>(array_.size() + 1));
    std::size_t at = findHash(next);
    if (at == npos) break;
    Value v = std::move(hash_[at].value);
    removeAt(at);
    array_.push_back(std::move(v));
  }
}

void Table::compact() {
  detail::Slots<Entry> kept;
  kept.reserve(hashCount());
  for (auto& e : hash_) {
    if (!e.value.isNil()) kept.emplace_back(std::move(e));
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
  if (value.isNil()) holes_ = true;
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
    holes_ = true;
  }
  array_.insert(pos - 1, std::move(value));
  while (!array_.empty() && array_.back().isNil()) array_.pop_back();
  if (hashCount() != 0) migrateFromHash();
}

Value Table::remove(std::size_t pos) {
  ++version_;
  if (pos < 1 || pos > array_.size()) return {};
  Value v = std::move(array_[pos - 1]);
  array_.erase(pos - 1);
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
  holes_ = false;
}

std::size_t Table::countWithHoles() const noexcept {
  std::size_t n = hashCount();
  for (const auto& v : array_) {
    if (!v.isNil()) ++n;
  }
  return n;
}

bool Table::isSequence() const noexcept {
  if (hashCount() != 0 || array_.empty()) return false;
  if (!holes_) return true;
  for (const auto& v : array_) {
    if (v.isNil()) return false;
  }
  return true;
}

bool Table::scanArrayHoles() const noexcept {
  for (const auto& v : array_) {
    if (v.isNil()) return true;
  }
  return false;
}

bool TableBuilder::holdsText(std::string_view key) const noexcept {
  if (t_.index_) return t_.findText(key) != Table::npos;
  for (const auto& e : t_.hash_) {
    if (sameText(e.key, key) && !e.value.isNil()) return true;
  }
  return false;
}

void TableBuilder::indexLastIfNeeded() {
  if (t_.index_ || t_.hashCount() > Table::kIndexFrom) indexLast();
}

void TableBuilder::indexLast() {
  if (t_.index_) {
    t_.index_->emplace(t_.hash_.back().key, t_.hash_.size() - 1);
  } else {
    t_.buildIndex();
  }
}

void TableBuilder::setNumberKeyAfterSearch(double key, Value value) {
  // A key whose class is new is new to the table when every key came from here.
  if (tracked_ && (keyBits_ & numberBit(key)) == 0 && (key < 1 || key > static_cast<double>(t_.array_.size() + 1)) &&
      !value.isNil()) {
    keyBits_ |= numberBit(key);
    ++t_.version_;
    auto& hash = t_.hash_;
    if (hash.capacity() == 0) hash.reserve(4);
    Table::Entry& e = hash.emplace_back();
    e.key = Value(key);
    e.value = std::move(value);
    indexLastIfNeeded();
    return;
  }
  std::size_t i;
  // Nil, NaN, keys of the array part or the one after it, and tables with an index or removed
  // entries take the general set. A key it adds to the hash part is one this builder has seen.
  if (value.isNil() || std::isnan(key) || t_.index_ || t_.tombstones_ != 0 ||
      (Table::arrayIndex(Value(key), i) && i <= t_.array_.size() + 1)) {
    if (!std::isnan(key)) keyBits_ |= numberBit(key + 0.0);
    t_.set(Value(key), std::move(value));
    return;
  }
  key += 0.0;  // one key for -0 and 0
  keyBits_ |= numberBit(key);
  ++t_.version_;
  auto& hash = t_.hash_;
  for (auto& e : hash) {
    if (e.key.isNumber() && e.key.asNumber() == key) {
      e.value = std::move(value);
      return;
    }
  }
  if (hash.capacity() == 0) hash.reserve(4);
  Table::Entry& e = hash.emplace_back();
  e.key = Value(key);
  e.value = std::move(value);
  indexLastIfNeeded();
}

std::vector<std::pair<Value, Value>> Table::entries() const {
  std::vector<std::pair<Value, Value>> out;
  out.reserve(array_.size() + hashCount());
  forEach([&](const Value& k, const Value& v) { out.emplace_back(k, v); });
  return out;
}

}  // namespace kelmora
