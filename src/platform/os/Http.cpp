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

struct Sink {
  std::string* body;
  std::size_t max;
  bool overflow = false;
};

std::size_t write(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t n = size * count;
  if (sink->body->size() + n > sink->max) {
    sink->overflow = true;
    return 0;  // aborts the transfer
  }
  sink->body->append(data, n);
  return n;
}

long millis(double seconds) { return seconds > 0 ? static_cast<long>(seconds * 1000) : 0; }

}  // namespace

Response get(const Request& request) {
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
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  if (!request.userAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, millis(request.timeoutSeconds));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, millis(request.connectTimeoutSeconds));
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: safe on any thread
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) {
    out.transferred = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
  } else {
    out.body.clear();
    out.error = sink.overflow ? "answer larger than " + std::to_string(request.maxBytes) + " bytes"
                              : (errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
  }
  curl_easy_cleanup(curl);
  return out;
}

std::shared_ptr<AsyncGet> AsyncGet::start(Request request) {
  globalInit();
  std::shared_ptr<AsyncGet> job(new AsyncGet());
  // The thread holds the job, so the game may drop its handle at any time; the time-out bounds
  // the thread's life.
  std::thread([job, request = std::move(request)] {
    Response r = get(request);
    {
      std::lock_guard<std::mutex> lock(job->mutex_);
      job->response_ = std::move(r);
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
