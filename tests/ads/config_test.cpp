// The remote ad configuration against a loopback server started by each
// test: every row of its failure handling, the request it sends, and the
// HTTP client's address rules.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ConfigurationHandler.h"
#include "core/AdCalls.h"
#include "engine_test_support.h"
#include "services/http.h"

namespace cm {
namespace {

// What the fake ad manager and overlay were asked to do, in order.
std::vector<std::string>& AdLog() {
  static std::vector<std::string> calls;
  return calls;
}

// Stands in for the ad manager: the fields and operations the configuration
// reaches by name. Starting the networks with an empty app id fails when
// `failOnEmptyAppId` is set, as a real network would refuse it.
class CfgFakeAdManager : public Component {
  CM_COMPONENT(CfgFakeAdManager, Component)
 public:
  std::string admobAppID = "init-app", BannerAdID = "init-banner", LargeBannerAdID = "init-large",
              InterstitialAdID = "init-inter", RewardedAdID = "init-reward",
              VidoraGameId = "init-vgame", RewardedPlacementId = "init-vreward",
              InterstitialPlacementId = "init-vinter";
  bool is_ads = true;
  std::string default_admobAppID = "def-app", default_BannerAdID = "def-banner",
              default_LargeBannerAdID = "def-large", default_InterstitialAdID = "def-inter",
              default_RewardedAdID = "def-reward", default_VidoraGameId = "def-vgame",
              default_RewardedPlacementId = "rewardedVideo",
              default_InterstitialPlacementId = "video";
  bool default_is_ads = false;
  static inline bool failOnEmptyAppId = false;

  void InitializeAdNetwork() {
    if (failOnEmptyAppId && admobAppID.empty()) {
      AdLog().push_back("InitializeAdNetwork!");
      throw std::runtime_error("empty app id");
    }
    AdLog().push_back("InitializeAdNetwork");
  }
  void LoadAds() { AdLog().push_back("LoadAds"); }
  void showAdmobBannerAd() { AdLog().push_back("showAdmobBannerAd"); }

  static void Reflect(Reflector<CfgFakeAdManager>& r) {
    r.CM_FIELD(admobAppID)
        .CM_FIELD(BannerAdID)
        .CM_FIELD(LargeBannerAdID)
        .CM_FIELD(InterstitialAdID)
        .CM_FIELD(RewardedAdID)
        .CM_FIELD(VidoraGameId)
        .CM_FIELD(RewardedPlacementId)
        .CM_FIELD(InterstitialPlacementId)
        .CM_FIELD(is_ads)
        .CM_FIELD(default_admobAppID)
        .CM_FIELD(default_BannerAdID)
        .CM_FIELD(default_LargeBannerAdID)
        .CM_FIELD(default_InterstitialAdID)
        .CM_FIELD(default_RewardedAdID)
        .CM_FIELD(default_VidoraGameId)
        .CM_FIELD(default_RewardedPlacementId)
        .CM_FIELD(default_InterstitialPlacementId)
        .CM_FIELD(default_is_ads)
        .CM_METHOD(InitializeAdNetwork)
        .CM_METHOD(LoadAds)
        .CM_METHOD(showAdmobBannerAd);
  }
};

class CfgFakeLoading : public Component {
  CM_COMPONENT(CfgFakeLoading, Component)
 public:
  void createCustomLoadingPanel(int seconds) {
    AdLog().push_back("overlay" + std::to_string(seconds));
  }
  static void Reflect(Reflector<CfgFakeLoading>& r) { r.CM_METHOD(createCustomLoadingPanel); }
};

// The eight ids and the switch as the manager holds them.
struct Ids {
  std::string app, banner, large, inter, reward, vgame, vreward, vinter;
  bool isAds = false;
  bool operator==(const Ids&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Ids& i) {
  return os << i.app << "," << i.banner << "," << i.large << "," << i.inter << "," << i.reward
            << "," << i.vgame << "," << i.vreward << "," << i.vinter << "," << i.isAds;
}
Ids Of(const CfgFakeAdManager& m) {
  return {m.admobAppID,   m.BannerAdID,   m.LargeBannerAdID,     m.InterstitialAdID,
          m.RewardedAdID, m.VidoraGameId, m.RewardedPlacementId, m.InterstitialPlacementId,
          m.is_ads};
}
const Ids kDefaults{"def-app",   "def-banner",    "def-large", "def-inter", "def-reward",
                    "def-vgame", "rewardedVideo", "video",     false};
const Ids kStale{"stale", "stale", "stale", "stale", "stale", "stale", "stale", "stale", true};

const char* kGoodBody = R"({"id":3,"mobile_app_id":42,"platform_id":1,
  "admob_app_id":"r-app","admob_banner_id":"r-banner","admob_interstitial_id":"r-inter",
  "admob_reward_id":"r-reward","vidora_app_id":"r-vgame","vidora_banner_id":"r-vbanner",
  "vidora_interstitial_id":"r-vinter","vidora_reward_id":"r-vreward","is_ads":true,
  "created_at":"2024-01-01T00:00:00Z","updated_at":"2024-01-02T00:00:00Z","extra":1})";
const Ids kRemote{"r-app",   "r-banner",  "def-large", "r-inter", "r-reward",
                  "r-vgame", "r-vreward", "r-vinter",  true};

// Call sequences after the fetch.
const std::vector<std::string> kDefaultsCalls{"InitializeAdNetwork", "LoadAds", "showAdmobBannerAd",
                                              "overlay4"};
const std::vector<std::string> kAppliedCalls{
    "LoadAds", "showAdmobBannerAd", "overlay4", "InitializeAdNetwork",
    "LoadAds", "showAdmobBannerAd", "overlay4"};

// A TCP port on 127.0.0.1 that accepts connections (the kernel completes them
// from the backlog) but never reads or answers.
class SilentPort {
 public:
  SilentPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
  }
  ~SilentPort() { ::close(fd_); }
  int port() const { return port_; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A one-connection-at-a-time HTTP server on 127.0.0.1: it reads a request's
// head, remembers it and answers with the configured status and body.
class LoopbackServer {
 public:
  LoopbackServer() {
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
  }
  int port() const { return listener_.port(); }
  void Reply(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }
  // The last request's query values (decoded) and headers (names in lower case).
  std::map<std::string, std::string> query() const {
    std::lock_guard lock(mutex_);
    return query_;
  }
  std::map<std::string, std::string> headers() const {
    std::lock_guard lock(mutex_);
    return headers_;
  }

 private:
  static std::string Decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '%' && i + 2 < s.size()) {
        out.push_back(char(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
        i += 2;
      } else {
        out.push_back(s[i] == '+' ? ' ' : s[i]);
      }
    }
    return out;
  }
  void Parse(const std::string& head) {
    std::lock_guard lock(mutex_);
    query_.clear();
    headers_.clear();
    size_t lineEnd = head.find("\r\n");
    std::string line = head.substr(0, lineEnd);  // GET /path?query HTTP/1.1
    size_t q = line.find('?'), sp = line.rfind(' ');
    if (q != std::string::npos && sp != std::string::npos && q < sp) {
      std::string query = line.substr(q + 1, sp - q - 1);
      size_t start = 0;
      while (start <= query.size()) {
        size_t amp = query.find('&', start);
        std::string pair =
            query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        size_t eq = pair.find('=');
        query_[Decode(pair.substr(0, eq))] =
            eq == std::string::npos ? "" : Decode(pair.substr(eq + 1));
        if (amp == std::string::npos) break;
        start = amp + 1;
      }
    }
    size_t pos = lineEnd + 2;
    while (pos < head.size()) {
      size_t end = head.find("\r\n", pos);
      if (end == std::string::npos || end == pos) break;
      std::string h = head.substr(pos, end - pos);
      size_t colon = h.find(':');
      if (colon != std::string::npos) {
        std::string name = h.substr(0, colon);
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        size_t v = h.find_first_not_of(' ', colon + 1);
        headers_[name] = v == std::string::npos ? "" : h.substr(v);
      }
      pos = end + 2;
    }
  }
  void Serve() {
    while (!stop_) {
      pollfd p{listener_.fd(), POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int c = ::accept(listener_.fd(), nullptr, nullptr);
      if (c < 0) continue;
      timeval tv{1, 0};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      std::string head;
      char buf[1024];
      while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, size_t(n));
      }
      Parse(head);
      std::string body;
      int status;
      {
        std::lock_guard lock(mutex_);
        body = body_;
        status = status_;
      }
      std::string reply =
          "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\n" +
          "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
      size_t sent = 0;
      while (sent < reply.size()) {
        ssize_t n = ::send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += size_t(n);
      }
      ::close(c);
    }
  }

  SilentPort listener_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  int status_ = 200;
  std::string body_;
  std::map<std::string, std::string> query_, headers_;
};

// A port nothing listens on: bound once to learn a free number, then closed.
int RefusedPort() {
  SilentPort p;
  return p.port();
}

class ConfigTest : public test::EngineTest {
 protected:
  ConfigTest() {
    AdLog().clear();
    savedManagerType_ = AdCalls::managerType;
    savedOverlayType_ = ConfigurationHandler::loadingOverlayType;
    AdCalls::managerType = "CfgFakeAdManager";
    ConfigurationHandler::loadingOverlayType = "CfgFakeLoading";
    CfgFakeAdManager::failOnEmptyAppId = false;
    http = engine.AddModule(std::make_unique<HttpModule>(engine));
    engine.events().Subscribe([this](const EngineEvent& e) {
      if (e.kind.rfind("http.", 0) == 0) trace.push_back(e);
    });

    GameObject* go = engine.CreateGameObject("Ads");
    manager = go->AddComponent<CfgFakeAdManager>();
    go->AddComponent<CfgFakeLoading>();
    handler = go->AddComponent<ConfigurationHandler>();
    handler->appId = "42";
    handler->connectTimeoutSeconds = 0.5f;
    handler->requestTimeoutSeconds = 0.4f;
    handler->maxResponseBytes = 4096;
    PointAt(server.port());
    Frames(1);  // Start: the defaults
  }
  ~ConfigTest() override {
    AdCalls::managerType = savedManagerType_;
    ConfigurationHandler::loadingOverlayType = savedOverlayType_;
    CfgFakeAdManager::failOnEmptyAppId = false;
  }

  void PointAt(int p) {
    handler->url = "http://127.0.0.1:" + std::to_string(p) + "/api/adNetwork?";
  }

  // Puts stale values in place, runs the remote path and steps frames until
  // the answer has been handed back and handled (at most 2 s of wall time).
  void Fetch() {
    manager->admobAppID = manager->BannerAdID = manager->LargeBannerAdID =
        manager->InterstitialAdID = manager->RewardedAdID = manager->VidoraGameId =
            manager->RewardedPlacementId = manager->InterstitialPlacementId = "stale";
    manager->is_ads = true;
    AdLog().clear();
    server.Reply(replyStatus, replyBody);
    handler->InitializeServerData();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!Answered() && std::chrono::steady_clock::now() < until) {
      Frames(1);
      ++framesWhileWaiting;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Frames(1);
  }
  bool Answered() const {
    for (const auto& e : trace)
      if (e.kind == "http.response") return true;
    return false;
  }
  const EngineEvent* Response() const {
    for (const auto& e : trace)
      if (e.kind == "http.response") return &e;
    return nullptr;
  }

  HttpModule* http = nullptr;
  CfgFakeAdManager* manager = nullptr;
  ConfigurationHandler* handler = nullptr;
  std::vector<EngineEvent> trace;
  LoopbackServer server;
  int replyStatus = 200;
  std::string replyBody;
  int framesWhileWaiting = 0;

 private:
  std::string savedManagerType_, savedOverlayType_;
};

TEST_F(ConfigTest, StartAppliesTheDefaultsStartsTheNetworksAndLoadsWithoutARequest) {
  EXPECT_EQ(Of(*manager), kDefaults);
  EXPECT_EQ(AdLog(), kDefaultsCalls);
  EXPECT_TRUE(trace.empty());
}

TEST_F(ConfigTest, RequestAddressAndHeaderAreThoseOfTheService) {
  replyBody = kGoodBody;
  Fetch();
  EXPECT_EQ(handler->URL, handler->url + "mobile_app_id=42&platform_id=1");
  const std::map<std::string, std::string> query{{"mobile_app_id", "42"}, {"platform_id", "1"}};
  EXPECT_EQ(server.query(), query);
  EXPECT_EQ(server.headers()["content-type"], "application/json");
  // The trace names the service, never the query values.
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace[0].kind, "http.request");
  EXPECT_EQ(trace[0].data["address"], "http://127.0.0.1/api/adNetwork");
}

TEST_F(ConfigTest, AnIdThatWouldChangeTheAddressIsEncoded) {
  handler->appId = "7&platform_id=9#x";
  replyBody = kGoodBody;
  Fetch();
  EXPECT_EQ(handler->URL, handler->url + "mobile_app_id=7%26platform_id%3D9%23x&platform_id=1");
  const std::map<std::string, std::string> query{{"mobile_app_id", "7&platform_id=9#x"},
                                                 {"platform_id", "1"}};
  EXPECT_EQ(server.query(), query);
}

// One row per answer the service can give (or not give).
struct Row {
  const char* name;
  int status;
  std::string body;
  enum { Server, Silent, Refused } where;
  bool isFirebase;
  bool failOnEmptyAppId;
  Ids expected;
  std::vector<std::string> calls;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class ConfigRows : public ConfigTest, public ::testing::WithParamInterface<Row> {};

TEST_P(ConfigRows, GiveTheirResult) {
  const Row& row = GetParam();
  replyStatus = row.status;
  replyBody = row.body;
  handler->isFirebase = row.isFirebase;
  CfgFakeAdManager::failOnEmptyAppId = row.failOnEmptyAppId;
  SilentPort silent;
  if (row.where == Row::Silent) PointAt(silent.port());
  if (row.where == Row::Refused) PointAt(RefusedPort());
  Fetch();
  ASSERT_TRUE(Answered()) << "no answer handed back within 2 s";
  EXPECT_EQ(Of(*manager), row.expected);
  EXPECT_EQ(AdLog(), row.calls);
}

const std::string kOnlyIsAds = R"({"is_ads":true})";
const Ids kOnlyIsAdsApplied{"", "", "def-large", "", "", "", "", "", true};
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConfigRows,
    ::testing::Values(
        Row{"GoodBody", 200, kGoodBody, Row::Server, false, false, kRemote, kAppliedCalls},
        // Missing keys are applied as empty; the large banner keeps its default.
        Row{"OnlyIsAds", 200, kOnlyIsAds, Row::Server, false, false, kOnlyIsAdsApplied,
            kAppliedCalls},
        // Starting the networks with the empty ids fails: the defaults replace them.
        Row{"OnlyIsAdsNetworksRefuse", 200, kOnlyIsAds, Row::Server, false, true, kDefaults,
            Concat({"LoadAds", "showAdmobBannerAd", "overlay4", "InitializeAdNetwork!"},
                   kDefaultsCalls)},
        Row{"FirebaseKeepsIds", 200, kGoodBody, Row::Server, true, false, kStale, kDefaultsCalls},
        Row{"NotJson", 200, "<html>busy</html>", Row::Server, false, false, kDefaults,
            kDefaultsCalls},
        Row{"JsonButNotAnObject", 200, "[1,2]", Row::Server, false, false, kDefaults,
            kDefaultsCalls},
        Row{"KeyOfTheWrongType", 200, R"({"is_ads":"yes"})", Row::Server, false, false, kDefaults,
            kDefaultsCalls},
        Row{"EmptyBody", 200, "", Row::Server, false, false, kDefaults, kDefaultsCalls},
        // An object with none of the record's keys is no record: it must not
        // blank every id and switch ads off.
        Row{"EmptyObject", 200, "{}", Row::Server, false, false, kDefaults, kDefaultsCalls},
        Row{"ErrorStatusWithErrorObject", 500, R"({"error": "internal"})", Row::Server, false,
            false, kDefaults, kDefaultsCalls},
        // An error status is an answer like any other.
        Row{"ErrorStatusWithBody", 503, kGoodBody, Row::Server, false, false, kRemote,
            kAppliedCalls},
        Row{"ErrorStatusWithPage", 500, "Internal Server Error", Row::Server, false, false,
            kDefaults, kDefaultsCalls},
        Row{"BodyOverTheCap", 200, std::string(5000, ' ') + kGoodBody, Row::Server, false, false,
            kDefaults, kDefaultsCalls},
        Row{"ServerNeverAnswers", 200, "", Row::Silent, false, false, kDefaults, kDefaultsCalls},
        Row{"ConnectionRefused", 200, "", Row::Refused, false, false, kDefaults, kDefaultsCalls}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST_F(ConfigTest, ASilentServerNeverHoldsAFrameAndTimesOut) {
  SilentPort silent;
  PointAt(silent.port());
  auto started = std::chrono::steady_clock::now();
  Fetch();
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Frames kept coming while the request hung; the fall-back came at the timeout.
  EXPECT_GT(framesWhileWaiting, 20);
  EXPECT_GE(waited, 0.35);
  ASSERT_NE(Response(), nullptr);
  EXPECT_EQ(Response()->data["status"], 0);
  EXPECT_NE(Response()->data["error"].get<std::string>(), "");
  EXPECT_EQ(AdLog(), kDefaultsCalls);
}

TEST_F(ConfigTest, TheBodyIsLoggedOnOneLineWhenApplied) {
  replyBody = "{\"is_ads\":true,\n\"x\":\"a\"}";
  Fetch();
  EXPECT_TRUE(Logged("#rs_Custom Json Data : {\"is_ads\":true,\\n\"x\":\"a\"}"));
}

TEST_F(ConfigTest, AnAnswerWithNoneOfTheRecordsKeysIsAWarningNotASilentSwitchOff) {
  replyStatus = 500;
  replyBody = R"({"error": "internal"})";
  Fetch();
  EXPECT_TRUE(Logged("none of the ad configuration's keys")) << "a warning says why";
  EXPECT_EQ(Of(*manager), kDefaults);
}

TEST(ConfigLogText, EscapesWhatCouldForgeLinesOrDriveATerminal) {
  const struct {
    std::string body;
    std::string logged;
  } cases[] = {
      {"{\"a\":1}", "{\"a\":1}"},
      {"a\nb\r\tc\x1b[2J\x7f", "a\\nb\\r\\tc\\x1B[2J\\x7F"},
      {"x\u0085y\u009bz", "x\\u0085y\\u009Bz"},  // C1 controls
      {"p\u2028q\u2029r", "p\\u2028q\\u2029r"},  // line and paragraph separators
      {"\xff\xc0\xaf\xed\xa0\x80", "\\xFF\\xC0\\xAF\\xED\\xA0\\x80"},  // not UTF-8
      {"caf\u00e9 \u20ac \U0001F600", "caf\u00e9 \u20ac \U0001F600"},  // text stays text
  };
  for (const auto& c : cases) EXPECT_EQ(ConfigurationHandler::LogText(c.body), c.logged);

  // A long body: its first KiB (never half a character) and its length.
  std::string longBody = std::string(1023, 'x') + "\u00e9" + std::string(5000, 'y');
  std::string logged = ConfigurationHandler::LogText(longBody);
  EXPECT_EQ(logged, std::string(1023, 'x') + "... (" + std::to_string(longBody.size()) + " bytes)");
}

// --- the HTTP client's rules ------------------------------------------------------

TEST(HttpAddress, OnlyHttpsOrLoopbackHttpIsAllowed) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://config.example.org/api/adNetwork?", true},
      {"http://127.0.0.1:8080/x", true},
      {"http://127.9.8.7/x", true},
      {"http://[::1]:9/x", true},
      {"http://localhost/x", false},  // a name: not checked to be loopback
      {"http://128.0.0.1/x", false},
      {"http://127.0.0.1.example.org/x", false},
      {"http://config.example.org/x", false},
      {"ftp://127.0.0.1/x", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Http::IsAllowedAddress(c.url), c.allowed) << c.url;
}

TEST(HttpAddress, RedactedFormDropsQueryAndCredentials) {
  EXPECT_EQ(Http::RedactedAddress("https://user:secret@host.example/p/q?token=abc#frag"),
            "https://host.example/p/q");
}

TEST(HttpAddress, QueryValuesKeepOnlyUnreservedCharacters) {
  EXPECT_EQ(Http::EncodeQueryValue("42"), "42");
  EXPECT_EQ(Http::EncodeQueryValue("a b&c=d/e?f#g%h"), "a%20b%26c%3Dd%2Fe%3Ff%23g%25h");
  EXPECT_EQ(Http::EncodeQueryValue("-._~"), "-._~");
}

TEST_F(ConfigTest, ARefusedAddressFailsAtOnceAndIsNeverSent) {
  handler->url = "http://config.example.org/api/adNetwork?";
  Fetch();
  ASSERT_NE(Response(), nullptr);
  EXPECT_NE(Response()->data["error"].get<std::string>().find("address refused"),
            std::string::npos);
  EXPECT_TRUE(server.query().empty());
  EXPECT_EQ(AdLog(), kDefaultsCalls);
}

TEST_F(ConfigTest, WithoutAServiceAddressTheDefaultsStayAndNothingIsSent) {
  handler->url.clear();
  AdLog().clear();
  handler->InitializeServerData();
  Frames(3);
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(AdLog().empty());  // no second start of the networks
  EXPECT_EQ(Of(*manager), kDefaults);
  EXPECT_TRUE(Logged("no configuration service address is set"));
}

// The client's threads against the engine's: these also run under
// ThreadSanitizer (the tsan preset).

// Steps `engine` until `request` is handed back, at most `seconds` of wall time.
bool StepUntilDone(Engine& engine, const HttpRequest& request, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!request.isDone() && std::chrono::steady_clock::now() < until) {
    engine.Step(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return request.isDone();
}

HttpRequestOptions Loopback(int port, long totalTimeoutMs = 2000) {
  HttpRequestOptions options;
  options.url = "http://127.0.0.1:" + std::to_string(port) + "/api/adNetwork?n=1";
  options.connectTimeoutMs = 1000;
  options.totalTimeoutMs = totalTimeoutMs;
  return options;
}

TEST(HttpClient, AStalledServerTimesOutWithoutHoldingAFrame) {
  Engine engine;
  auto* http = engine.AddModule(std::make_unique<HttpModule>(engine));
  SilentPort silent;
  auto request = http->Get(Loopback(silent.port(), 300));
  int frames = 0;
  auto started = std::chrono::steady_clock::now();
  while (!request->isDone() && frames < 5000) {
    engine.Step(1.0 / 60.0);
    ++frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_TRUE(request->isDone());
  EXPECT_FALSE(request->error().empty());
  EXPECT_EQ(request->status(), 0);
  EXPECT_GE(waited, 0.25);
  EXPECT_GT(frames, 20) << "frames went on while the server stalled";
}

TEST(HttpClient, ARequestStillOpenWhenTheEngineEndsIsCancelledNotAwaited) {
  SilentPort silent;
  std::shared_ptr<HttpRequest> request;
  auto started = std::chrono::steady_clock::now();
  {
    Engine engine;
    auto* http = engine.AddModule(std::make_unique<HttpModule>(engine));
    request = http->Get(Loopback(silent.port(), 30000));
    for (int i = 0; i < 5; ++i) engine.Step(1.0 / 60.0);
    EXPECT_EQ(http->running(), 1u);
  }  // the module cancels and joins its transfer here
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LT(took, 5.0) << "the end of the engine waited for the transfer's own timeout";
  EXPECT_EQ(request->status(), 0);  // the handle outlives the engine, untouched
}

TEST(HttpClient, ManyRequestsInARowAndAtOnceAllGetTheirAnswers) {
  Engine engine;
  auto* http = engine.AddModule(std::make_unique<HttpModule>(engine));
  LoopbackServer server;
  server.Reply(200, R"({"is_ads":true})");
  for (int i = 0; i < 40; ++i) {
    auto request = http->Get(Loopback(server.port()));
    ASSERT_TRUE(StepUntilDone(engine, *request, 5)) << "request " << i;
    ASSERT_EQ(request->error(), "") << "request " << i;
    EXPECT_EQ(request->status(), 200);
    EXPECT_EQ(request->body(), R"({"is_ads":true})");
  }
  std::vector<std::shared_ptr<HttpRequest>> together;
  for (int i = 0; i < 6; ++i) together.push_back(http->Get(Loopback(server.port())));
  for (const auto& request : together) {
    ASSERT_TRUE(StepUntilDone(engine, *request, 10));
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->status(), 200);
  }
  EXPECT_EQ(http->running(), 0u);
}

TEST(HttpClient, WithoutAClientModuleTheRequestFailsAtOnce) {
  Engine bare;
  HttpRequestOptions options;
  options.url = "https://config.example.org/";
  auto request = Http::Get(options);
  EXPECT_TRUE(request->isDone());
  EXPECT_FALSE(request->error().empty());
}

}  // namespace
}  // namespace cm
