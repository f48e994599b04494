/*
 * Runs each allowed GET on a thread of its own and gives the result back during the frame.
 * HttpModule::Get publishes the request, checks the address, then starts Run on a Transfer slot;
 * Run fills the slot and sets `finished` as its last write; PreUpdate takes finished slots out of
 * the list, joins their threads and lets finish() fill the caller's handle and publish the
 * response. The mutex guards the list of slots, while the contents of a slot pass from thread to
 * module through `finished`.
 */
#include "services/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>

#include "platform/log.h"

namespace cm {

namespace {

// curl's global set-up is not thread-safe in every build, so it runs once per process, from the
// module's constructor and thus before that module starts a thread.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lower(std::string s) {
  // The cast matters: std::tolower is undefined for a negative value, which a plain char above 127
  // can be.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool IsLoopbackHost(const std::string& host) {
  // curl reports an IPv6 host with its brackets.
  if (host == "[::1]" || host == "::1") return true;
  // 127.a.b.c as a literal dotted quad; names are not resolved here, so a
  // name that points at loopback is not accepted over plain http.
  unsigned a, b, c, d;
  char tail;
  if (std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4) return false;
  return a == 127 && b < 256 && c < 256 && d < 256;
}

// The parts of an address as curl reads them, so the check and the transfer
// agree on what the host is.
struct UrlParts {
  // Set only when both scheme and host were read; a missing path alone leaves it true.
  bool ok = false;
  std::string scheme, host, path;
};

UrlParts Parse(std::string_view url) {
  UrlParts parts;
  CURLU* u = curl_url();
  if (!u) return parts;
  std::string text(url);
  // With no flags set, curl guesses no scheme, so an address without one is malformed. The copy in
  // `text` supplies the terminating zero that a string_view need not have.
  if (curl_url_set(u, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* path = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      parts.ok = true;
      parts.scheme = Lower(scheme);
      parts.host = Lower(host);
      if (curl_url_get(u, CURLUPART_PATH, &path, 0) == CURLUE_OK) parts.path = path;
    }
    // These strings belong to the caller of curl_url_get; one that was not fetched is still null,
    // which curl_free accepts.
    curl_free(scheme);
    curl_free(host);
    curl_free(path);
  }
  curl_url_cleanup(u);
  return parts;
}

}  // namespace

std::string Http::EncodeQueryValue(std::string_view value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  // The unsigned type keeps c >> 4 within 0 to 15. A space, 0x20, gives digits 2 and 0, so "%20";
  // a two-byte UTF-8 letter C3 A9 becomes "%C3%A9".
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

bool Http::IsAllowedAddress(std::string_view url, std::string* why) {
  UrlParts parts = Parse(url);
  auto refuse = [why](const char* text) {
    if (why) *why = text;
    return false;
  };
  if (!parts.ok) return refuse("malformed address");
  if (parts.scheme == "https") return true;
  if (parts.scheme == "http") {
    if (IsLoopbackHost(parts.host)) return true;
    return refuse("plain http is only allowed to loopback addresses");
  }
  return refuse("only https addresses are allowed");
}

std::string Http::RedactedAddress(std::string_view url) {
  UrlParts parts = Parse(url);
  if (!parts.ok) return "(malformed address)";
  // Port, user name, query and fragment drop out because only these three parts are joined again.
  return parts.scheme + "://" + parts.host + parts.path;
}

// One transfer's private slot, shared between its thread and the module.
struct HttpModule::Transfer {
  std::shared_ptr<HttpRequest> request;
  // The slot's own copy, so the strings and limits that Run reads outlive the call to Get.
  HttpRequestOptions options;
  std::thread thread;
  std::atomic<bool> finished{false};
  // Written by the thread before `finished` is set, read after.
  int status = 0;
  std::string body;
  std::string error;
  bool overCap = false;
  // Points at the module's cancel_, which stays valid because the destructor joins the threads
  // first.
  const std::atomic<bool>* cancel = nullptr;
};

namespace {

// Called once per received chunk. The total is checked before appending, so the body never passes
// the cap: with a cap of 65536 and 65000 bytes held, 536 more fit and 537 fail.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<HttpModule::Transfer*>(user);
  size_t n = size * count;
  if (t->body.size() + n > t->options.maxBodyBytes) {
    t->overCap = true;
    return 0;  // makes curl stop with a write error
  }
  t->body.append(data, n);
  return n;
}

// A non-zero return makes curl abort. curl also calls this while no data flows, about once a
// second, so a cancel can take that long to be noticed.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<HttpModule::Transfer*>(user);
  return t->cancel->load() ? 1 : 0;
}

void Run(HttpModule::Transfer* t) {
  CURL* curl = curl_easy_init();
  if (!curl) {
    t->error = "cannot create a transfer";
    t->finished = true;
    return;
  }
  curl_slist* headers = nullptr;
  // curl_slist_append copies the text, so the temporary string may go at once.
  for (const auto& [name, value] : t->options.headers)
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  curl_easy_setopt(curl, CURLOPT_URL, t->options.url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
  // A 3xx reply therefore comes back as an ordinary answer with its own status.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // timeouts without signals: we are on a thread
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, t->options.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, t->options.totalTimeoutMs);
  // Fails early when the server announces a length over the cap; WriteBody covers replies that
  // announce none.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t->options.maxBodyBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, t);
  // Progress is only called with this set to 0; curl's default is off.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, t);
  CURLcode rc = curl_easy_perform(curl);
  // CURLE_OK means that an answer arrived, not that it was a success: a 404 lands here with status
  // 404 and an empty error.
  if (rc == CURLE_OK) {
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    t->status = int(code);
  } else {
    // A failed transfer hands back no partial body, and its status stays 0.
    t->body.clear();
    if (t->overCap || rc == CURLE_FILESIZE_EXCEEDED)
      t->error = "response body exceeds " + std::to_string(t->options.maxBodyBytes) + " bytes";
    else if (rc == CURLE_ABORTED_BY_CALLBACK)
      t->error = "cancelled";
    else
      t->error = curl_easy_strerror(rc);
  }
  // curl keeps a pointer to this list instead of a copy, so it is freed only after the transfer.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  t->finished = true;
}

}  // namespace

HttpModule::HttpModule(Engine& engine) : engine_(engine) { GlobalInit(); }

HttpModule::~HttpModule() {
  // Set before the joins, which could otherwise wait for each transfer's full timeout. Holding the
  // mutex while joining cannot deadlock, as Run never takes it.
  cancel_ = true;
  std::lock_guard lock(mutex_);
  for (auto& t : transfers_)
    if (t->thread.joinable()) t->thread.join();
}

size_t HttpModule::running() const {
  std::lock_guard lock(mutex_);
  return transfers_.size();
}

void HttpModule::finish(const std::shared_ptr<HttpRequest>& request, int status, std::string body,
                        std::string error) {
  // The handle is complete before the event goes out, so a subscriber sees the final values.
  request->done_ = true;
  request->status_ = status;
  request->body_ = std::move(body);
  request->error_ = std::move(error);
  engine_.events().Publish("http.response", {{"id", request->id_},
                                             {"status", request->status_},
                                             {"bytes", request->body_.size()},
                                             {"error", request->error_}});
}

std::shared_ptr<HttpRequest> HttpModule::Failed(std::string error) {
  // The id stays 0, which no started request has since nextId_ begins at 1, and nothing is traced.
  auto request = std::make_shared<HttpRequest>();
  request->done_ = true;
  request->error_ = std::move(error);
  return request;
}

std::shared_ptr<HttpRequest> HttpModule::Get(HttpRequestOptions options) {
  auto request = std::make_shared<HttpRequest>();
  request->id_ = nextId_++;
  // Taken before the options are moved away. The request event precedes the check, so a refused
  // address also leaves a request and response pair in the trace.
  std::string address = Http::RedactedAddress(options.url);
  engine_.events().Publish("http.request",
                           {{"id", request->id_}, {"method", "GET"}, {"address", address}});
  std::string why;
  if (!Http::IsAllowedAddress(options.url, &why)) {
    log::Warnf("http: request to {} refused: {}", address, why);
    finish(request, 0, {}, "address refused: " + why);
    return request;
  }
  auto transfer = std::make_shared<Transfer>();
  transfer->request = request;
  transfer->options = std::move(options);
  transfer->cancel = &cancel_;
  // The thread holds a plain pointer: the module keeps the slot alive until
  // the thread has been joined.
  Transfer* raw = transfer.get();
  // Held from thread start until the slot is listed. A thread that finishes earlier is simply
  // found by the next PreUpdate.
  std::lock_guard lock(mutex_);
  transfer->thread = std::thread([raw] { Run(raw); });
  transfers_.push_back(std::move(transfer));
  return request;
}

void HttpModule::PreUpdate() {
  std::vector<std::shared_ptr<Transfer>> done;
  {
    std::lock_guard lock(mutex_);
    // Keeps start order on both sides: of slots 1, 2, 3, 4 with 2 and 4 finished, 1 and 3 stay and
    // 2 and 4 are handed back in that order.
    auto split = std::stable_partition(transfers_.begin(), transfers_.end(),
                                       [](const auto& t) { return !t->finished.load(); });
    done.assign(std::make_move_iterator(split), std::make_move_iterator(transfers_.end()));
    transfers_.erase(split, transfers_.end());
  }
  // Runs without the mutex, because a subscriber to the response event may call Get, which locks
  // it again. The join is short, since `finished` is the last thing Run sets.
  for (auto& t : done) {
    t->thread.join();
    finish(t->request, t->status, std::move(t->body), std::move(t->error));
  }
}

std::shared_ptr<HttpRequest> Http::Get(HttpRequestOptions options) {
  Engine* engine = Engine::Current();
  HttpModule* module = engine ? engine->GetModule<HttpModule>() : nullptr;
  if (!module) {
    log::Errorf("http: no client module installed; request to {} not sent",
                Http::RedactedAddress(options.url));
    // Done with an error: the caller's failure path runs as for any other.
    return HttpModule::Failed("no http client");
  }
  return module->Get(std::move(options));
}

}  // namespace cm
