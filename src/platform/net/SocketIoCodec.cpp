/*
 * Translates between text frames and Frame values without keeping any state. Decoding peels a
 * frame from the left: decodeFrame() takes the Engine.IO digit and passes message packets to
 * decodeSocketIo(), which takes the type, namespace, ack id and JSON and then checks the JSON's
 * shape for that type. The encoders build the same layout, with prefix() writing the part before
 * the JSON.
 */
#include "platform/net/SocketIoCodec.h"

#include "platform/core/Json.h"

namespace kelmora::platform::net {

namespace {

std::optional<Frame> fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return std::nullopt;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string jsonFailure(std::string_view decoderMessage, std::size_t offset) {
  // Only the digits of "at byte N" are taken from the decoder's message: the rest may quote the
  // text, which may be a player's secret.
  std::string out = "invalid JSON";
  constexpr std::string_view marker = "at byte ";
  auto at = decoderMessage.find(marker);
  if (at == std::string_view::npos) return out;
  std::size_t i = at + marker.size();
  std::uint64_t pos = 0;
  std::size_t digits = 0;
  // Stopping at 18 digits keeps the value below 10^18, so neither it nor a small offset can
  // overflow 64 bits.
  for (; i < decoderMessage.size() && isDigit(decoderMessage[i]) && digits < 18; ++i, ++digits)
    pos = pos * 10 + static_cast<std::uint64_t>(decoderMessage[i] - '0');
  if (digits == 0) return out;
  return out + " at byte " + std::to_string(pos + offset);
}

namespace {

// The Socket.IO part of a message packet.
// `s` starts `offset` bytes into the frame.
std::optional<Frame> decodeSocketIo(Frame frame, std::string_view s, std::size_t offset, std::string* error) {
  const std::string_view whole = s;
  if (s.empty()) return fail(error, "empty Socket.IO packet");
  char t = s.front();
  s.remove_prefix(1);
  switch (t) {
    case '0': case '1': case '2': case '3': case '4': break;
    case '5': case '6': return fail(error, "binary packets are not supported");
    default: return fail(error, "unknown Socket.IO packet type");
  }
  // The switch has let through just '0' to '4', the values SioType has.
  frame.sio = static_cast<SioType>(t);
  // Namespace, id and JSON are removed in turn: "2/chat,17[...]" has lost its "2" and gives
  // "/chat", then 17, and leaves "[...]".
  if (!s.empty() && s.front() == '/') {
    auto comma = s.find(',');
    // A namespace without a payload may end the packet ("41/chat").
    std::size_t end = comma == std::string_view::npos ? s.size() : comma;
    frame.nsp = std::string(s.substr(0, end));
    s.remove_prefix(comma == std::string_view::npos ? end : end + 1);
  }
  // An event's or ack's JSON starts with a bracket, so digits in this place are the ack id.
  if (!s.empty() && isDigit(s.front())) {
    std::uint64_t id = 0;
    std::size_t i = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
      if (i >= 18) return fail(error, "ack id too long");
      id = id * 10 + static_cast<std::uint64_t>(s[i] - '0');
    }
    frame.ackId = id;
    s.remove_prefix(i);
  }
  Value data;
  if (!s.empty()) {
    std::string reason;
    data = json::decode(s, &reason);
    // JSON null is the only valid text that decodes to nil.
    if (data.isNil() && s != "null") {
      // The decoder counts from the start of the JSON, so the bytes before it are added. In
      // "42[...]" the JSON starts at byte 2, and its byte 7 is reported as 9.
      if (error) *error = jsonFailure(reason, offset + static_cast<std::size_t>(s.data() - whole.data()));
      return std::nullopt;
    }
  }
  switch (frame.sio) {
    case SioType::Event: {
      // Decoded arrays are tables counted from 1. ["move",{"x":1}] gives the event "move" with the
      // record as payload; further arguments are ignored.
      const Table* args = data.tablePtr();
      if (!args || args->length() < 1) return fail(error, "event without a name");
      Value name = args->get(Value(1));
      if (!name.isString()) return fail(error, "event name is not text");
      frame.event = name.asString();
      frame.payload = args->get(Value(2));
      break;
    }
    case SioType::Ack:
      if (!data.isTable()) return fail(error, "ack without arguments");
      frame.payload = data;
      break;
    case SioType::Connect:
    case SioType::ConnectError:
      // A bare "40" is valid and leaves the payload nil; other data has to be a table.
      if (!data.isNil() && !data.isTable()) return fail(error, "connect data is not a record");
      frame.payload = data;
      break;
    case SioType::Disconnect:
      break;
  }
  return frame;
}

}  // namespace

std::optional<Frame> decodeFrame(std::string_view text, std::string* error) {
  if (text.empty()) return fail(error, "empty frame");
  Frame frame;
  char t = text.front();
  // This range is exactly the digits of EioType, which makes the cast below valid.
  if (t < '0' || t > '6') return fail(error, "unknown Engine.IO packet type");
  frame.eio = static_cast<EioType>(t);
  std::string_view rest = text.substr(1);
  if (frame.eio != EioType::Message) {
    frame.text = std::string(rest);
    return frame;
  }
  return decodeSocketIo(std::move(frame), rest, 1, error);
}

std::string encodeOpen(const Value& handshake) { return "0" + json::encode(handshake); }
std::string encodePing() { return "2"; }
std::string encodePong() { return "3"; }

namespace {
// The root namespace is left out: type '2' gives "42" for "/" and "42/chat," for "/chat".
std::string prefix(char type, std::string_view nsp) {
  std::string out = "4";
  out += type;
  if (!nsp.empty() && nsp != "/") {
    out += nsp;
    out += ',';
  }
  return out;
}
}  // namespace

std::string encodeConnect(const Value& data, std::string_view nsp) {
  std::string out = prefix('0', nsp);
  if (data.isTable()) out += json::encode(data);
  return out;
}

std::string encodeConnectError(std::string_view message, std::string_view nsp) {
  return prefix('4', nsp) + json::encode(Value::record({{"message", Value(message)}}));
}

std::string encodeDisconnect(std::string_view nsp) {
  std::string out = prefix('1', nsp);
  // "41/chat," carries a trailing comma only when there is data; drop it.
  if (out.back() == ',') out.pop_back();
  return out;
}

std::string encodeEvent(std::string_view name, const Value& record, std::string_view nsp) {
  Value args = Value::table();
  args.set(Value(1), Value(name));
  // Keys 1 and 2 are the places decodeSocketIo() reads the name and the payload from.
  args.set(Value(2), record.isNil() ? Value::table() : record);
  return prefix('2', nsp) + json::encode(args);
}

}  // namespace kelmora::platform::net
