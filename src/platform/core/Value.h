#pragma once
// The one dynamic value type for all plain data: configuration, descriptions, records, save
// documents, server messages and event arguments.
//
// It behaves like a Lua value:
// - nil, boolean, number (double), text, table, object reference and function;
// - only nil and false are false (0 and "" are true);
// - tables are shared by reference: copying a Value that holds a table copies the reference, so
//   code that edits a description in place is seen by every holder of it;
// - a table has an array part indexed from 1 (holes allowed) and an insertion-ordered hash part;
//   setting a key to nil removes it;
// - numbers become text as "%.14g" does (formatNumber).
//
// Equality (operator==) is raw equality: numbers by value, texts by content, tables, objects and
// functions by identity.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace kelmora {

class Value;
class Table;
class Object;

using TablePtr = std::shared_ptr<Table>;
using ObjectPtr = std::shared_ptr<Object>;
using Args = std::vector<Value>;
using NativeFunction = std::function<Value(const Args&)>;

// A function stored in the tree (size multipliers, prices by count). `name` is what data files
// and logs call it.
struct Function {
  NativeFunction fn;
  std::string name;
};
using FunctionPtr = std::shared_ptr<Function>;

enum class Type : std::uint8_t { Nil, Boolean, Number, String, Table, Object, Function };

const char* typeName(Type t);

// "%.14g", as every log, template, text box and formatter writes numbers.
std::string formatNumber(double d);

// Lenient conversion for "number or numeric text" fields: numbers pass, text that is a whole
// decimal or floating-point number (surrounding blanks allowed) converts, anything else is nil.
Value toNumber(const Value& v);

// A key given as text (literals, std::string, std::string_view): looked up without building a
// Value. Null pointers are excluded by type; a null char pointer reads as "", as Value(const char*).
template <typename S>
inline constexpr bool kIsTextKey = std::is_convertible_v<const S&, std::string_view> &&
                                   !std::is_same_v<std::decay_t<S>, std::nullptr_t>;

template <typename S>
std::string_view textKey(const S& s) noexcept {
  if constexpr (std::is_pointer_v<std::decay_t<S>> && !std::is_array_v<S>) {
    return s ? std::string_view(s) : std::string_view();
  } else {
    return std::string_view(s);
  }
}

namespace detail {
// A growable array for a table's parts. Its first storage may be room made in the same
// allocation as the table (TablePtr Table::withRoom): a decoded record then costs one allocation,
// not two. Room it did not make is never freed by it; storage it grows into is its own.
template <typename T>
class Slots {
 public:
  Slots() noexcept = default;
  Slots(Slots&& o) noexcept : data_(o.data_), size_(o.size_), cap_(o.cap_), owned_(o.owned_) { o.forget(); }
  Slots& operator=(Slots&& o) noexcept {
    if (this != &o) {
      release();
      data_ = o.data_;
      size_ = o.size_;
      cap_ = o.cap_;
      owned_ = o.owned_;
      o.forget();
    }
    return *this;
  }
  Slots(const Slots&) = delete;
  Slots& operator=(const Slots&) = delete;
  ~Slots() { release(); }

  // Starts on room for n elements that outlives this (for an empty array without storage).
  void adopt(void* room, std::size_t n) noexcept {
    data_ = static_cast<T*>(room);
    cap_ = static_cast<std::uint32_t>(n);
    owned_ = false;
  }

  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return cap_; }
  bool empty() const noexcept { return size_ == 0; }
  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + size_; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  T& back() noexcept { return data_[size_ - 1]; }
  const T& back() const noexcept { return data_[size_ - 1]; }
  const T& front() const noexcept { return data_[0]; }
  const T* cbegin() const noexcept { return data_; }
  const T* cend() const noexcept { return data_ + size_; }
  void push_back(T&& v) { emplace_back(std::move(v)); }
  // Puts v before position pos (at most size()), moving the later elements up one.
  void insert(std::size_t pos, T&& v) {
    emplace_back(std::move(v));
    for (std::size_t i = size_ - 1; i > pos; --i) std::swap(data_[i], data_[i - 1]);
  }
  // Removes the element at pos, moving the later elements down one.
  void erase(std::size_t pos) noexcept {
    for (std::size_t i = pos; i + 1 < size_; ++i) data_[i] = std::move(data_[i + 1]);
    pop_back();
  }

  void reserve(std::size_t n) {
    if (n > cap_) moveTo(n);
  }
  // As vector's: the new element is made before the old storage is let go of, so the arguments
  // may refer into this array's own elements.
  template <typename... A>
  [[gnu::always_inline]] T& emplace_back(A&&... args) {
    if (size_ < cap_) {
      T* p = make(data_ + size_, std::forward<A>(args)...);
      ++size_;
      return *p;
    }
    return growInto(std::forward<A>(args)...);
  }
  void pop_back() noexcept {
    --size_;
    std::destroy_at(data_ + size_);
  }
  // Drops the elements, keeping the storage.
  void clear() noexcept {
    std::destroy(data_, data_ + size_);
    size_ = 0;
  }

 private:
  template <typename... A>
  static T* make(T* p, A&&... args) {
    if constexpr (std::is_constructible_v<T, A...>) {
      return ::new (static_cast<void*>(p)) T(std::forward<A>(args)...);
    } else {
      return ::new (static_cast<void*>(p)) T{std::forward<A>(args)...};
    }
  }
  // emplace_back into storage of twice the size.
  template <typename... A>
  [[gnu::noinline]] T& growInto(A&&... args) {
    const std::size_t cap = cap_ ? std::size_t{cap_} * 2 : 1;
    T* fresh = std::allocator<T>().allocate(cap);
    T* p;
    try {
      p = make(fresh + size_, std::forward<A>(args)...);
    } catch (...) {
      std::allocator<T>().deallocate(fresh, cap);
      throw;
    }
    relocate(fresh);
    const std::uint32_t n = size_;
    release();
    data_ = fresh;
    size_ = n + 1;
    cap_ = static_cast<std::uint32_t>(cap);
    owned_ = true;
    return *p;
  }
  // Moves the elements into fresh storage (their moves cannot throw).
  void relocate(T* fresh) noexcept {
    for (std::size_t i = 0; i < size_; ++i) ::new (static_cast<void*>(fresh + i)) T(std::move(data_[i]));
  }
  void moveTo(std::size_t cap) {
    T* fresh = std::allocator<T>().allocate(cap);
    relocate(fresh);
    const std::uint32_t n = size_;
    release();
    data_ = fresh;
    size_ = n;
    cap_ = static_cast<std::uint32_t>(cap);
    owned_ = true;
  }
  // Ends the elements and lets go of storage this array made.
  void release() noexcept {
    std::destroy(data_, data_ + size_);
    if (owned_ && data_) std::allocator<T>().deallocate(data_, cap_);
    size_ = 0;
  }
  void forget() noexcept {
    data_ = nullptr;
    size_ = 0;
    cap_ = 0;
    owned_ = true;
  }

  T* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t cap_ = 0;
  bool owned_ = true;
};

// What the typed reads give for a value of another type.
inline const std::string kNoText;
inline const TablePtr kNoTable;
inline const ObjectPtr kNoObject;
inline const FunctionPtr kNoFunction;
}  // namespace detail

class Value {
 public:
  Value() noexcept : raw_(0), tag_(Type::Nil) {}
  Value(std::nullptr_t) noexcept : Value() {}
  Value(bool b) noexcept : raw_(b ? 1 : 0), tag_(Type::Boolean) {}
  template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N> && !std::is_same_v<N, bool>>>
  Value(N n) noexcept : num_(static_cast<double>(n)), tag_(Type::Number) {}
  Value(const char* s) : str_(s ? s : ""), tag_(Type::String) {}
  Value(std::string s) noexcept : str_(std::move(s)), tag_(Type::String) {}
  Value(std::string_view s) : str_(s.data(), s.size()), tag_(Type::String) {}
  // The same for bytes inside a bigger buffer that may be read up to readableEnd (a decoder's
  // document): a short text then takes a fixed-size copy of the buffer cut to its length, which
  // the compiler makes in a few moves instead of a call.
  [[gnu::always_inline]] Value(std::string_view s, const char* readableEnd) : tag_(Type::String) {
    if (s.size() <= kInPlaceText && readableEnd - s.data() >= static_cast<std::ptrdiff_t>(kInPlaceText)) {
      new (&str_) std::string(s.data(), kInPlaceText);
      str_.erase(s.size());
    } else {
      new (&str_) std::string(s.data(), s.size());
    }
  }
  Value(TablePtr t) noexcept : Value() {
    if (t) {
      new (&table_) TablePtr(std::move(t));
      tag_ = Type::Table;
    }
  }
  Value(FunctionPtr f) noexcept : Value() {
    if (f) {
      new (&function_) FunctionPtr(std::move(f));
      tag_ = Type::Function;
    }
  }
  template <typename T, typename = std::enable_if_t<std::is_base_of_v<Object, T>>>
  Value(std::shared_ptr<T> o) noexcept : Value() {
    if (o) {
      new (&object_) ObjectPtr(std::static_pointer_cast<Object>(std::move(o)));
      tag_ = Type::Object;
    }
  }

  // Nil, booleans and numbers are copied as plain bits; texts and references by their own copy.
  // A moved-from value keeps its type with an empty text or a null reference.
  Value(const Value& o) : tag_(o.tag_) {
    if (o.tag_ < Type::String) {
      raw_ = o.raw_;
    } else {
      copyFrom(o);
    }
  }
  Value(Value&& o) noexcept : tag_(o.tag_) {
    if (o.tag_ < Type::String) {
      raw_ = o.raw_;
    } else {
      moveFrom(std::move(o));
    }
  }
  Value& operator=(const Value& o) {
    if (tag_ < Type::String && o.tag_ < Type::String) {
      raw_ = o.raw_;
      tag_ = o.tag_;
    } else {
      assignFrom(o);
    }
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    if (tag_ < Type::String && o.tag_ < Type::String) {
      raw_ = o.raw_;
      tag_ = o.tag_;
    } else {
      assignFrom(std::move(o));
    }
    return *this;
  }
  ~Value() {
    // Texts, most of what a freed record holds, let go without the call.
    if (tag_ == Type::String) {
      str_.~basic_string();
    } else if (tag_ > Type::String) {
      destroy();
    }
  }

  // The longest text a standard text holds in itself, without an allocation.
  static constexpr std::size_t kInPlaceText = 15;

  // A new, empty table.
  static Value table();
  // A table with these key/value pairs, in this order.
  static Value record(std::initializer_list<std::pair<Value, Value>> entries);
  // A table whose array part holds these values (1-based).
  static Value list(std::initializer_list<Value> items);
  static Value list(std::vector<Value> items);
  static Value function(NativeFunction fn, std::string name = {});

  Type type() const noexcept { return tag_; }
  bool isNil() const noexcept { return tag_ == Type::Nil; }
  bool isBool() const noexcept { return tag_ == Type::Boolean; }
  bool isNumber() const noexcept { return tag_ == Type::Number; }
  bool isString() const noexcept { return tag_ == Type::String; }
  bool isTable() const noexcept { return tag_ == Type::Table; }
  bool isObject() const noexcept { return tag_ == Type::Object; }
  bool isFunction() const noexcept { return tag_ == Type::Function; }

  // Lua truth: everything but nil and false.
  bool truthy() const noexcept { return !(isNil() || (isBool() && raw_ == 0)); }
  explicit operator bool() const noexcept { return truthy(); }

  // Typed reads. A value of another type gives the fallback (or an empty text / null pointer).
  bool asBool(bool fallback = false) const noexcept { return isBool() ? raw_ != 0 : fallback; }
  double asNumber(double fallback = 0) const noexcept { return isNumber() ? num_ : fallback; }
  int asInt(int fallback = 0) const noexcept;
  std::int64_t asInt64(std::int64_t fallback = 0) const noexcept;
  const std::string& asString() const noexcept { return isString() ? str_ : detail::kNoText; }
  std::string asString(std::string_view fallback) const { return isString() ? str_ : std::string(fallback); }
  const TablePtr& asTable() const noexcept { return isTable() ? table_ : detail::kNoTable; }
  Table* tablePtr() const noexcept { return isTable() ? table_.get() : nullptr; }
  const ObjectPtr& asObject() const noexcept { return isObject() ? object_ : detail::kNoObject; }
  template <typename T>
  std::shared_ptr<T> as() const {
    return isObject() ? std::dynamic_pointer_cast<T>(object_) : nullptr;
  }
  const FunctionPtr& asFunction() const noexcept { return isFunction() ? function_ : detail::kNoFunction; }

  // Calls a function value; anything else is logged and gives nil.
  Value call(const Args& args = {}) const;

  // Table shortcuts. Reading from a non-table gives nil; writing to one is logged and ignored.
  // Text keys are looked up as they are, without building a Value for them.
  // (Text overloads are templates so that a literal 0 stays a number key.)
  Value get(const Value& key) const;
  template <typename S, std::enable_if_t<kIsTextKey<S>, int> = 0>
  Value get(const S& key) const { return getText(textKey(key)); }
  Value operator[](const Value& key) const { return get(key); }
  Value operator[](const char* key) const { return getText(textKey(key)); }
  template <typename S, std::enable_if_t<kIsTextKey<S>, int> = 0>
  Value operator[](const S& key) const { return getText(textKey(key)); }
  Value operator[](int index) const { return get(Value(index)); }
  const Value& set(const Value& key, Value value) const;
  template <typename S, std::enable_if_t<kIsTextKey<S>, int> = 0>
  const Value& set(const S& key, Value value) const { return setText(textKey(key), std::move(value)); }
  // Reads a dotted path of text keys ("a.b.c"); nil as soon as a step is missing.
  Value path(std::string_view dotted) const;
  // Array length of a table (the border of its array part); 0 for anything else.
  std::size_t len() const noexcept;
  void append(Value value) const;

  // Raw equality: numbers by value, texts by content, references by identity.
  bool operator==(const Value& other) const noexcept;
  bool operator!=(const Value& other) const noexcept { return !(*this == other); }
  std::size_t hash() const noexcept;
  // The hash a text value with this content has.
  static std::size_t hashText(std::string_view s) noexcept { return std::hash<std::string_view>{}(s); }

  // Lua's tostring: "nil", "true", numbers by formatNumber, texts as they are,
  // "table: 0x..." and "function: 0x...", objects by their own text form.
  std::string toString() const;

  // Identity of a reference value (tables, objects, functions), else null.
  const void* identity() const noexcept;

 private:
  Value getText(std::string_view key) const;
  const Value& setText(std::string_view key, Value value) const;
  void copyFrom(const Value& o);
  void moveFrom(Value&& o) noexcept;
  void assignFrom(const Value& o);
  void assignFrom(Value&& o) noexcept;
  void destroy() noexcept;

  union {
    std::uint64_t raw_;  // nil (0) and booleans (0 or 1)
    double num_;
    std::string str_;
    TablePtr table_;
    ObjectPtr object_;
    FunctionPtr function_;
  };
  Type tag_;
};

struct ValueHash {
  std::size_t operator()(const Value& v) const noexcept { return v.hash(); }
};

// A table: array part for keys 1..n, insertion-ordered hash part for the rest.
class Table {
 public:
  Table() noexcept;
  ~Table();
  // A new empty table whose hash part has room for this many entries made in the table's own
  // allocation (for a reader that can guess a record's size).
  static TablePtr withRoom(std::size_t keys);
  // The same for the array part: room for this many items.
  static TablePtr withItems(std::size_t items);
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // A read: the raw value, or, for a key the table lacks, what the lookup fallback gives.
  Value get(const Value& key) const;
  Value get(std::string_view key) const;
  template <typename S, std::enable_if_t<kIsTextKey<S>, int> = 0>
  Value get(const S& key) const { return get(textKey(key)); }
  // The stored value only, never the fallback.
  Value rawGet(const Value& key) const;
  template <typename S, std::enable_if_t<kIsTextKey<S>, int> = 0>
  Value rawGet(const S& key) const { return rawGetText(textKey(key)); }
  // Lookup fallback for keys the table lacks (Lua's __index function); an empty function removes
  // it. Raw reads, has() and walks never consult it.
  using IndexFallback = std::function<Value(const Table& table, const Value& key)>;
  void setIndexFallback(IndexFallback fallback);
  bool hasIndexFallback() const noexcept { return fallback_ != nullptr; }
  // Setting nil removes the key. A nil or NaN key is logged and ignored, as Lua refuses it.
  void set(const Value& key, Value value);
  void set(std::string_view key, Value value);
  template <typename S, std::enable_if_t<kIsTextKey<S>, int> = 0>
  void set(const S& key, Value value) { set(textKey(key), std::move(value)); }
  bool has(const Value& key) const noexcept;
  template <typename S, std::enable_if_t<kIsTextKey<S>, int> = 0>
  bool has(const S& key) const noexcept { return hasText(textKey(key)); }
  // Where the stored value of a text key lies, or null: for a reader that only looks at it and
  // would otherwise copy it out (the lookup fallback is not consulted).
  const Value* findStored(std::string_view key) const noexcept {
    if (hashCount() == 0) return nullptr;
    const std::size_t at = findText(key);
    return at == npos ? nullptr : &hash_[at].value;
  }

  // The border of the array part (Lua's #t): the array part's size, trailing nils dropped.
  std::size_t length() const noexcept { return array_.size(); }
  // t[#t + 1] = value.
  void append(Value value);
  // Appends to the array part even when the value is nil, leaving a hole that later entries keep
  // their positions after (decoded arrays, list literals). Trailing holes are dropped.
  void appendRaw(Value value);
  void trimTrailingHoles();
  // table.insert(t, pos, value) and table.remove(t, pos) on the array part (1-based).
  void insert(std::size_t pos, Value value);
  Value remove(std::size_t pos);
  Value removeLast();
  void clear();

  // Number of non-nil entries in both parts.
  std::size_t count() const noexcept { return holes_ ? countWithHoles() : hashCount() + array_.size(); }
  bool empty() const noexcept { return count() == 0; }
  // True when the keys are exactly 1..n with n >= 1 (what encodes as a JSON array).
  bool isSequence() const noexcept;

  // Visits every entry: the array part from 1 (holes skipped), then the hash part in insertion
  // order. Assigning to existing keys (nil included) during the walk is safe; adding keys is not.
  template <typename F>
  void forEach(F&& f) const {
    for (std::size_t i = 0; i < array_.size(); ++i) {
      if (!array_[i].isNil()) f(Value(static_cast<double>(i + 1)), array_[i]);
    }
    for (std::size_t i = 0; i < hash_.size(); ++i) {
      if (!hash_[i].value.isNil()) f(hash_[i].key, hash_[i].value);
    }
  }
  // Visits every entry as forEach does, with its value open to replacement in place (not by nil).
  // The walk must not add or remove keys: for a reader that owns the table alone.
  template <typename F>
  void updateEach(F&& f) {
    ++version_;
    for (std::size_t i = 0; i < array_.size(); ++i) {
      if (!array_[i].isNil()) f(Value(static_cast<double>(i + 1)), array_[i]);
    }
    for (std::size_t i = 0; i < hash_.size(); ++i) {
      if (!hash_[i].value.isNil()) f(hash_[i].key, hash_[i].value);
    }
  }
  // True when the array part holds a nil before its last entry.
  bool hasArrayHoles() const noexcept { return holes_ && scanArrayHoles(); }
  // Snapshot of the entries, for walks whose work changes the table.
  std::vector<std::pair<Value, Value>> entries() const;
  // Direct access to the array part (index 0 is key 1).
  using ArrayPart = detail::Slots<Value>;
  const ArrayPart& arrayPart() const noexcept { return array_; }
  // Changes with every write to the table, so a reader may keep what it read until it changes.
  std::uint64_t version() const noexcept { return version_; }
  // The bytes the hash part's entries take, for a walker that asks memory for them early.
  const void* hashEntriesBegin() const noexcept { return hash_.data(); }
  const void* hashEntriesEnd() const noexcept { return hash_.data() + hash_.size(); }

 private:
  friend class TableBuilder;
  friend class Value;
  struct Entry {
    Value key;
    Value value;
  };
  // Open-addressed positions of hash_ entries with their keys' hashes (defined with Table's code).
  class Index;
  // Small hash parts (most records, a building's saved fields) are searched in place: a scan of
  // this many short keys costs less than hashing the key, and a decoded record that is read only
  // a few times never pays for an index. A key index is built once the hash part holds more.
  static constexpr std::size_t kIndexFrom = 16;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  static bool arrayIndex(const Value& key, std::size_t& index) noexcept;
  std::size_t hashCount() const noexcept { return hash_.size() - tombstones_; }
  // Position of the key in hash_, or npos.
  std::size_t findHash(const Value& key) const noexcept;
  std::size_t findText(std::string_view key) const noexcept;
  Value rawGetText(std::string_view key) const;
  bool hasText(std::string_view key) const noexcept;
  void removeAt(std::size_t at) noexcept;
  void buildIndex();
  void migrateFromHash();
  void eraseHash(const Value& key);
  void compact();
  std::size_t countWithHoles() const noexcept;
  bool scanArrayHoles() const noexcept;

  ArrayPart array_;
  detail::Slots<Entry> hash_;  // removed entries stay as nil pairs (tombstones) until compacted
  std::unique_ptr<Index> index_;
  std::uint32_t tombstones_ = 0;
  // False while the array part surely holds no nil, so counts and the checks of readers that
  // rebuild a table need not walk it. Set by every write that may leave a nil there.
  bool holes_ = false;
  std::unique_ptr<IndexFallback> fallback_;
  std::uint64_t version_ = 0;
};

inline Value Value::get(const Value& key) const {
  return isTable() ? table_->get(key) : Value();
}

inline Value Value::getText(std::string_view key) const {
  return isTable() ? table_->get(key) : Value();
}

// Fills a new table entry by entry for readers that know their keys (decoders): each value is
// built straight into its slot, without the general set's checks and copies. The table ends as
// the same sequence of set/appendRaw calls would leave it. While it is built, the general set
// may only change or remove keys the table holds, not add new ones.
class TableBuilder {
 public:
  explicit TableBuilder(Table& table) noexcept : t_(table), tracked_(table.hash_.empty()) {}

  // Room for this many entries of the part about to be filled, so a reader that can guess its
  // size (the size of the last table of its kind) allocates it once.
  void reserveKeys(std::size_t n) { t_.hash_.reserve(n); }
  void reserveItems(std::size_t n) { t_.array_.reserve(n); }
  // A slot after the array part's end, nil until the caller fills it (nil leaves a hole; end the
  // array with Table::trimTrailingHoles). For a table whose hash part is empty.
  Value& arrayItem() {
    ++t_.version_;
    // The slot before was left nil: it is a hole now.
    if (!t_.array_.empty() && t_.array_.back().isNil()) t_.holes_ = true;
    if (t_.array_.capacity() == 0) t_.array_.reserve(4);
    return t_.array_.emplace_back();
  }
  // A slot for a text key the table does not hold yet, its key made from these bytes, nil until
  // the caller fills it and ends it with endKey(); null when the table holds the key: use
  // Table::set then. Inline: a decoder makes one for every key it reads.
  // The key's bytes lie in a buffer that may be read up to readableEnd (Value's constructor).
  [[gnu::always_inline]] Value* newTextKey(std::string_view key, const char* readableEnd) {
    const std::uint64_t bit = keyBit(key);
    // Most keys of a record differ in class from every key before them: nothing to search.
    if ((!tracked_ || (keyBits_ & bit) != 0) && holdsText(key)) return nullptr;
    keyBits_ |= bit;
    ++t_.version_;
    auto& hash = t_.hash_;
    if (hash.capacity() == 0) hash.reserve(4);
    // The key's text is made in its place, not moved there (the entry is made empty first: not
    // every compiler makes an aggregate from parentheses; its nil key holds nothing to let go of).
    Table::Entry& e = hash.emplace_back();
    std::construct_at(&e.key, key, readableEnd);
    return &e.value;
  }
  [[gnu::always_inline]] Value* newTextKey(std::string_view key) { return newTextKey(key, key.data() + key.size()); }
  // Ends the entry newTextKey gave: a nil value leaves no entry, as setting nil would.
  void endKey() {
    auto& hash = t_.hash_;
    if (hash.back().value.isNil()) {
      hash.pop_back();
      return;
    }
    if (t_.index_ || t_.hashCount() > Table::kIndexFrom) indexLast();
  }
  // Table::set(key, value) for a number key (cells, ids), with the same result. A key outside the
  // array part whose class no key made here shares is new: it is added without a search.
  void setNumberKey(double key, Value value) {
    key += 0.0;  // one key for -0 and 0
    const std::uint64_t bit = numberBit(key);
    auto& hash = t_.hash_;
    // NaN fails both range tests and takes the general path, which refuses it.
    if (tracked_ && (keyBits_ & bit) == 0 && (key < 1 || key > static_cast<double>(t_.array_.size() + 1)) &&
        !value.isNil() && hash.size() < hash.capacity() && hash.size() < Table::kIndexFrom && !t_.index_) {
      keyBits_ |= bit;
      ++t_.version_;
      Table::Entry& e = hash.emplace_back();
      std::construct_at(&e.key, key);
      std::construct_at(&e.value, std::move(value));
      return;
    }
    setNumberKeyAfterSearch(key, std::move(value));
  }
  // setNumberKey(keys[i], value) for each key in turn, with the same result: each new entry takes
  // a copy of the value. For rings of cells, where one call and no value per key is cheaper.
  void setNumberKeys(const double* keys, std::size_t n, const Value& value) {
    auto& hash = t_.hash_;
    const bool plain = tracked_ && !value.isNil();
    for (std::size_t i = 0; i < n; ++i) {
      const double key = keys[i] + 0.0;
      const std::uint64_t bit = numberBit(key);
      if (plain && (keyBits_ & bit) == 0 && (key < 1 || key > static_cast<double>(t_.array_.size() + 1)) &&
          hash.size() < hash.capacity() && hash.size() < Table::kIndexFrom && !t_.index_) {
        keyBits_ |= bit;
        ++t_.version_;
        Table::Entry& e = hash.emplace_back();
        std::construct_at(&e.key, key);
        std::construct_at(&e.value, value);
        continue;
      }
      setNumberKeyAfterSearch(key, value);
    }
  }
  // Entries in the hash part, removed ones included.
  std::size_t keySlots() const noexcept { return t_.hash_.size(); }

 private:
  // The class of a key for the filter below: its length and three of its bytes.
  static std::uint64_t keyBit(std::string_view key) noexcept {
    const std::size_t n = key.size();
    if (n == 0) return 1;
    const auto* p = reinterpret_cast<const unsigned char*>(key.data());
    const std::uint64_t mix = (n * 0x9E3779B1u) ^ (p[0] * 0x85EBCA77u) ^ (p[n - 1] * 0xC2B2AE3Du) ^ (p[n / 2] * 0x27D4EB2Fu);
    return std::uint64_t{1} << ((mix ^ (mix >> 15)) & 63);
  }
  static std::uint64_t numberBit(double key) noexcept {
    std::uint64_t bits;
    std::memcpy(&bits, &key, sizeof bits);
    return std::uint64_t{1} << ((bits * 0x9E3779B97F4A7C15ull) >> 58);
  }
  void setNumberKeyAfterSearch(double key, Value value);
  // True when the table holds this text key (a live entry).
  bool holdsText(std::string_view key) const noexcept;
  // Puts the entry just made in the key index, making the index when the hash part outgrows the
  // in-place search.
  void indexLast();
  void indexLastIfNeeded();

  Table& t_;
  // One bit per class of key made here (by length and bytes): a key whose bit is clear is new
  // without searching the keys made before it. Only for a table whose keys all came from here.
  std::uint64_t keyBits_ = 0;
  bool tracked_;
};

}  // namespace kelmora
