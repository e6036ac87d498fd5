/*
 * Runs HTTP transfers through libcurl. perform does a whole exchange on the calling thread with a
 * fresh handle and reports failure in the Response, while write collects the answer through a Sink
 * that carries the size cap. AsyncGet runs perform on a detached thread and publishes the Response
 * under a mutex, with an atomic flag for polling and a condition variable for waiting.
 */
#include "platform/os/Http.h"

#include <curl/curl.h>

#include <thread>

namespace kelmora::platform::http {

namespace {

void globalInit() {
  // curl_global_init is not thread-safe: once, before the first transfer.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// body points into the Response that perform returns, so that object must outlive the transfer;
// overflow tells perform that the cap caused the abort.
struct Sink {
  std::string* body;
  std::size_t max;
  bool overflow = false;
};

std::size_t write(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t n = size * count;
  // Tested before the append, so the body never grows past max: with max 10 and 8 bytes held, 2
  // more fit and 3 are refused.
  if (sink->body->size() + n > sink->max) {
    sink->overflow = true;
    return 0;  // aborts the transfer
  }
  sink->body->append(data, n);
  return n;
}

// 0.25 becomes 250. Zero or less becomes 0, which libcurl takes as no limit for the whole transfer
// and as its own default for connecting.
long millis(double seconds) { return seconds > 0 ? static_cast<long>(seconds * 1000) : 0; }

}  // namespace

Response get(const Request& request) { return perform(request); }

std::string urlEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                 c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high half comes first, so a space (0x20) becomes "%20". c is unsigned, which keeps
      // bytes above 0x7F from giving a negative index.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

Response perform(const Request& request) {
  globalInit();
  Response out;
  CURL* curl = curl_easy_init();
  if (!curl) {
    out.error = "cannot start a transfer";
    return out;
  }
  Sink sink{&out.body, request.maxBytes};
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  const char* protocols = request.httpsOnly ? "https" : "http,https";
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  if (!request.userAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
  if (!request.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, millis(request.timeoutSeconds));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, millis(request.connectTimeoutSeconds));
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: safe on any thread
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_slist* headers = nullptr;
  if (request.postBody) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps only this pointer, so the body must live until the transfer ends; the explicit
    // size lets it contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.postBody->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postBody->size()));
    headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).c_str());
    // The whole body goes at once, without waiting for a "100 Continue".
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  }
  CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) {
    out.transferred = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
  } else {
    // A transfer that breaks off may have delivered part of the body already; a failed Response
    // carries none of it.
    out.body.clear();
    out.error = sink.overflow ? "answer larger than " + std::to_string(request.maxBytes) + " bytes"
                              : (errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
  }
  curl_easy_cleanup(curl);
  if (headers) curl_slist_free_all(headers);
  return out;
}

std::shared_ptr<AsyncGet> AsyncGet::start(Request request) {
  globalInit();
  std::shared_ptr<AsyncGet> job(new AsyncGet());
  // The thread holds the job, so the game may drop its handle at any time; the time-out bounds
  // the thread's life.
  std::thread([job, request = std::move(request)] {
    Response r = perform(request);
    {
      std::lock_guard<std::mutex> lock(job->mutex_);
      job->response_ = std::move(r);
      // Set under the mutex, so a waiter cannot see false and then miss the notification before it
      // sleeps.
      job->done_.store(true, std::memory_order_release);
    }
    job->finished_.notify_all();
  }).detach();
  return job;
}

Response AsyncGet::result() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return response_;
}

void AsyncGet::wait() const {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [this] { return done(); });
}

}  // namespace kelmora::platform::http
