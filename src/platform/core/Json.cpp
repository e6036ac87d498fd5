#include "platform/core/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/core/CoreLog.h"

namespace kelmora::json {

namespace {

constexpr std::string_view kLogger = "kelmora.json";

void writeNumber(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += '0';
    return;
  }
  if (d == 0) {
    out += '0';  // also -0
    return;
  }
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  out.append(buf, r.ptr);
}

// Length of a valid UTF-8 sequence starting at s[i], or 0 when it is not valid.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  std::size_t n;
  std::uint32_t cp;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) {
    n = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return n;
}

void writeString(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
          if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    std::size_t n = utf8Length(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.data() + i, n);
      i += n;
    }
  }
  out += '"';
}

std::string keyText(const Value& k) {
  if (k.isString()) return k.asString();
  if (k.isNumber()) return formatNumber(k.asNumber());
  if (k.isBool()) return k.asBool() ? "true" : "false";
  return {};
}

class Encoder {
 public:
  explicit Encoder(const EncodeOptions& o) : opts_(o) {}

  void value(const Value& v, int depth) {
    switch (v.type()) {
      case Type::Nil: out += "null"; break;
      case Type::Boolean: out += v.asBool() ? "true" : "false"; break;
      case Type::Number: writeNumber(out, v.asNumber()); break;
      case Type::String: writeString(out, v.asString()); break;
      case Type::Table: table(*v.tablePtr(), depth); break;
      case Type::Object:
      case Type::Function:
        coreLog(LogLevel::Error, kLogger, std::string("cannot encode a ") + typeName(v.type()) + " value");
        out += "null";
        break;
    }
  }

  std::string out;

 private:
  void newline(int depth) {
    if (!opts_.pretty) return;
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
  }

  void table(const Table& t, int depth) {
    if (depth >= kMaxDepth) {
      coreLog(LogLevel::Error, kLogger, "table nested too deeply to encode (a cycle?)");
      out += "null";
      return;
    }
    if (t.isSequence()) {
      out += '[';
      bool first = true;
      for (const auto& item : t.arrayPart()) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        value(item, depth + 1);
      }
      newline(depth);
      out += ']';
      return;
    }
    out += '{';
    bool first = true;
    t.forEach([&](const Value& k, const Value& v) {
      if (v.isObject() || v.isFunction()) {
        coreLog(LogLevel::Error, kLogger,
                "cannot encode the " + std::string(typeName(v.type())) + " value of key " + k.toString());
        return;
      }
      if (!(k.isString() || k.isNumber() || k.isBool())) {
        coreLog(LogLevel::Error, kLogger, std::string("cannot encode a key of type ") + typeName(k.type()));
        return;
      }
      if (!first) out += ',';
      first = false;
      newline(depth + 1);
      writeString(out, keyText(k));
      out += opts_.pretty ? ": " : ":";
      value(v, depth + 1);
    });
    if (!first) newline(depth);
    out += '}';
  }

  const EncodeOptions& opts_;
};

// Builds values straight from the parser's events: no intermediate document, and the depth is
// checked as it grows.
class Builder : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return put(Value()); }
  bool boolean(bool b) override { return put(Value(b)); }
  bool number_integer(number_integer_t n) override { return put(Value(static_cast<double>(n))); }
  bool number_unsigned(number_unsigned_t n) override { return put(Value(static_cast<double>(n))); }
  bool number_float(number_float_t d, const string_t&) override { return put(Value(d)); }
  bool string(string_t& s) override { return put(Value(std::move(s))); }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }
  bool start_object(std::size_t) override { return open(false); }
  bool key(string_t& k) override {
    stack_.back().key = Value(std::move(k));
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t pos, const std::string&, const nlohmann::detail::exception& ex) override {
    error = "at byte " + std::to_string(pos) + ": " + ex.what();
    return false;
  }

  Value result;
  std::string error;

 private:
  struct Frame {
    Value table;
    bool array;
    Value key;
  };

  bool fail(std::string why) {
    error = std::move(why);
    return false;
  }
  bool put(Value v) {
    if (stack_.empty()) {
      result = std::move(v);
      return true;
    }
    Frame& f = stack_.back();
    if (f.array) {
      // null in an array leaves a hole; later entries keep their positions.
      f.table.tablePtr()->appendRaw(std::move(v));
    } else {
      f.table.tablePtr()->set(f.key, std::move(v));
    }
    return true;
  }
  bool open(bool array) {
    if (static_cast<int>(stack_.size()) >= kMaxDepth) return fail("nested too deeply");
    stack_.push_back(Frame{Value::table(), array, Value()});
    return true;
  }
  bool close() {
    Value t = std::move(stack_.back().table);
    stack_.pop_back();
    t.tablePtr()->trimTrailingHoles();
    return put(std::move(t));
  }

  std::vector<Frame> stack_;
};

}  // namespace

std::string encode(const Value& value, const EncodeOptions& options) {
  Encoder e(options);
  e.value(value, 0);
  return std::move(e.out);
}

Value decode(std::string_view text, std::string* error) {
  Builder b;
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &b, nlohmann::json::input_format_t::json, true);
  } catch (const std::exception& ex) {
    b.error = ex.what();
    ok = false;
  }
  if (!ok) {
    if (b.error.empty()) b.error = "invalid JSON";
    coreLog(LogLevel::Warn, kLogger, "JSON decode failed " + b.error);
    if (error) *error = b.error;
    return {};
  }
  return std::move(b.result);
}

}  // namespace kelmora::json
