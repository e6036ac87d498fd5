#pragma once
// HTTP GET and POST through libcurl, for downloads the game asks for by address (network images)
// and reports it sends (crash reports).
//
// `get` (and `perform`, which also posts) blocks the calling thread until the answer has arrived or the time-out has passed; the
// game thread never calls it directly: `AsyncGet` runs it on a thread of its own and the game
// thread looks at `done()` (a task that waits for it, resumed once per frame) and takes the result
// itself, so no game code runs off the game thread. Every call is total: a refused connection, a
// time-out or an answer that is too large gives a response with `transferred` false and the reason
// in `error`, never an exception.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kelmora::platform::http {

struct Request {
  std::string url;
  std::string userAgent;
  // The whole exchange, connection included.
  double timeoutSeconds = 30;
  double connectTimeoutSeconds = 10;
  // Larger bodies are refused (a picture is never this large).
  std::size_t maxBytes = 32u << 20;
  // Follows redirections (at most five).
  bool followRedirects = true;
  // Set: the request is a POST with this body, of this content type.
  std::optional<std::string> postBody;
  std::string contentType = "text/plain; charset=utf-8";
  // Set: the CA certificates (PEM) trusted instead of the system's.
  std::string caFile;
  // Only https, redirections included: a plain http address or a redirection to one fails.
  bool httpsOnly = false;
};

struct Response {
  // An answer arrived (whatever its status).
  bool transferred = false;
  long status = 0;
  std::string body;
  std::string error;
  // An answer with a 2xx status.
  bool ok() const { return transferred && status >= 200 && status < 300; }
};

// Percent-encodes every byte but the unreserved characters (letters, digits, "-._~"), for a value
// put into a query.
std::string urlEncode(std::string_view text);

// Performs the request: a POST when it has a body, else a GET.
Response perform(const Request& request);
Response get(const Request& request);

// One request (GET or POST) on a thread of its own.
class AsyncGet {
 public:
  static std::shared_ptr<AsyncGet> start(Request request);

  bool done() const { return done_.load(std::memory_order_acquire); }
  // The response once done (empty before).
  Response result() const;
  // Blocks until done (tests and tools only; the game polls done()).
  void wait() const;

 private:
  AsyncGet() = default;
  std::atomic<bool> done_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable finished_;
  Response response_;
};

}  // namespace kelmora::platform::http
