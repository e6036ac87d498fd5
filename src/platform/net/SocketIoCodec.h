#pragma once
// Engine.IO v4 / Socket.IO v5 text frames, as carried by one WebSocket text message each.
//
// A frame is one Engine.IO packet: a type digit and its payload. A "message" packet ('4') carries
// one Socket.IO packet: a type digit, an optional "/namespace," prefix, an optional ack id and a
// JSON payload. The game's messages are events whose JSON array holds the event name and one
// record.
//
// Decoding is total: anything malformed gives nothing plus a reason, never an exception. Binary
// packets (binary events and acks, which need extra WebSocket frames) are not supported and are
// reported as malformed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace kelmora::platform::net {

enum class EioType : char {
  Open = '0',
  Close = '1',
  Ping = '2',
  Pong = '3',
  Message = '4',
  Upgrade = '5',
  Noop = '6',
};

enum class SioType : char {
  Connect = '0',
  Disconnect = '1',
  Event = '2',
  Ack = '3',
  ConnectError = '4',
};

struct Frame {
  EioType eio = EioType::Noop;
  // The Engine.IO payload after the type digit: the handshake JSON of an open packet, the probe
  // text of a ping or pong. Empty for message packets (see the Socket.IO fields).
  std::string text;

  // Socket.IO fields, for message packets only.
  SioType sio = SioType::Event;
  std::string nsp = "/";
  std::optional<std::uint64_t> ackId;
  // Event: the name and the first argument (nil when the event has none). Connect and
  // ConnectError: the record that follows, nil when absent. Ack: the argument list.
  std::string event;
  Value payload;
};

// Decodes one text message. Nothing (and the reason in `error`) for a malformed one. The reason is
// a fixed text, with the byte position for invalid JSON; it never quotes the message.
std::optional<Frame> decodeFrame(std::string_view text, std::string* error = nullptr);

// "invalid JSON", with " at byte N" when the JSON decoder's message names a position (plus
// `offset`, where the JSON starts): what may be logged of a decode failure.
std::string jsonFailure(std::string_view decoderMessage, std::size_t offset = 0);

// Encoders for the packets this system sends.
std::string encodeOpen(const Value& handshake);
std::string encodePing();
std::string encodePong();
std::string encodeConnect(const Value& data = Value(), std::string_view nsp = "/");
std::string encodeConnectError(std::string_view message, std::string_view nsp = "/");
std::string encodeDisconnect(std::string_view nsp = "/");
// An event with its one record; a nil record is sent as the empty record.
std::string encodeEvent(std::string_view name, const Value& record, std::string_view nsp = "/");

}  // namespace kelmora::platform::net
