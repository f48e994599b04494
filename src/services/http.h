#pragma once
// HTTP GET for game code that must never stall a frame.
//
// Each transfer runs on a background thread of its own (libcurl's easy
// interface). The thread never touches the engine: it fills a private slot,
// and the HttpModule copies finished slots into their handles in its
// PreUpdate, so a handle changes only at that one point of the frame. A timed
// sequence polls the handle:
//
//   auto request = cm::Http::Get({.url = address, .headers = {{"Content-Type",
//   "application/json"}}}); co_await cm::WaitUntil([request] { return request->isDone(); }); if
//   (!request->error().empty()) ...  // no answer: refused, timed out, too large, refused address
//
// Addresses: only `https`, plus plain `http` to the loopback addresses
// (127.0.0.0/8 and [::1]) so tests can run a local server. Redirects are not
// followed (a redirect could leave the allowed schemes), a transfer has a
// connect timeout and a total timeout, and a body larger than the cap is an
// error, not a truncated answer.
//
// Trace: "http.request" {"id", "method", "address"} when sent and
// "http.response" {"id", "status", "bytes", "error"} when handed back. The
// address in the trace and the log is scheme, host and path only: query
// values (ids, tokens) never reach the trace.
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace cm {

struct HttpRequestOptions {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // name, value
  long connectTimeoutMs = 5000;     // milliseconds to establish the connection
  long totalTimeoutMs = 10000;      // milliseconds for the whole transfer
  size_t maxBodyBytes = 64 * 1024;  // a longer body fails the transfer
};

// One transfer as seen by game code. Read it on the main thread only.
class HttpRequest {
 public:
  bool isDone() const { return done_; }
  // HTTP status of the answer; 0 while running or when no answer came.
  int status() const { return status_; }
  const std::string& body() const { return body_; }
  // Empty when an answer (of any status) arrived; otherwise why none did.
  const std::string& error() const { return error_; }
  uint64_t id() const { return id_; }

 private:
  friend class HttpModule;
  uint64_t id_ = 0;
  bool done_ = false;
  int status_ = 0;
  std::string body_;
  std::string error_;
};

// Owns the transfer threads of one engine and hands results back in
// PreUpdate. Hosts get one through the installer of RegisterServiceTypes();
// tests add it themselves. Destroying it cancels and joins running transfers.
class HttpModule final : public EngineModule {
 public:
  explicit HttpModule(Engine& engine);
  ~HttpModule() override;
  HttpModule(const HttpModule&) = delete;
  HttpModule& operator=(const HttpModule&) = delete;

  std::shared_ptr<HttpRequest> Get(HttpRequestOptions options);
  void PreUpdate() override;
  size_t running() const;  // transfers not yet handed back

  // A handle that is already done with `error` (no transfer was started).
  static std::shared_ptr<HttpRequest> Failed(std::string error);

  struct Transfer;  // a transfer's slot, shared with its thread

 private:
  void finish(const std::shared_ptr<HttpRequest>& request, int status, std::string body,
              std::string error);

  Engine& engine_;
  std::atomic<bool> cancel_{false};
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Transfer>> transfers_;
  uint64_t nextId_ = 1;
};

namespace Http {
// Starts a GET through the current engine's HttpModule. Without a module, or
// for an address that is not allowed, the handle is done at once with an error.
std::shared_ptr<HttpRequest> Get(HttpRequestOptions options);

// Percent-encodes a query value: everything except A-Z a-z 0-9 - . _ ~ is
// written as %XX, so a value can never add a parameter, a path or a host.
std::string EncodeQueryValue(std::string_view value);

// True for https addresses, and for http to 127.0.0.0/8 or [::1]; `why`
// names the refusal.
bool IsAllowedAddress(std::string_view url, std::string* why = nullptr);

// Scheme, host and path of an address, without query or credentials: the
// form that may be logged.
std::string RedactedAddress(std::string_view url);
}  // namespace Http

}  // namespace cm
