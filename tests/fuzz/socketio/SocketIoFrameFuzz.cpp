// Fuzzes the decoder of Engine.IO / Socket.IO text frames and their JSON payloads: any input must
// decode or be refused without a crash, a leak or undefined behaviour, and a decoded event must
// encode into a frame that decodes to the same event again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/CoreLog.h"
#include "platform/core/Json.h"
#include "platform/net/SocketIoCodec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Refusals log a line each; the fuzzer needs none of them.
  kelmora::setCoreLogSink([](kelmora::LogLevel, std::string_view, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto frame = kelmora::platform::net::decodeFrame(text, &error);
  if (!frame) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  if (frame->eio == kelmora::platform::net::EioType::Message && frame->sio == kelmora::platform::net::SioType::Event) {
    std::string again = kelmora::platform::net::encodeEvent(frame->event, frame->payload, frame->nsp);
    auto back = kelmora::platform::net::decodeFrame(again, &error);
    if (!back || back->event != frame->event || back->nsp != frame->nsp) std::abort();
    kelmora::json::encode(back->payload);
  }
  return 0;
}
