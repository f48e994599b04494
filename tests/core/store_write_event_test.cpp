// The trace's "store.write" event of a host: a write that did not reach the
// file says so (ok: false and the reason); one that did carries no flag.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "game_types.h"
#include "platform/host.h"
#include "platform/log.h"

namespace cm {
namespace {

TEST(StoreWriteEvent, AFailedWriteIsReportedWithItsReason) {
  RegisterGame();
  log::SetConsoleEnabled(false);
  HostOptions options;
  options.contentDir = CM_SOURCE_DIR "/content";
  options.freshStore = true;
  auto host = std::make_unique<Host>(options);
  ASSERT_TRUE(host->ok()) << (host->errors().empty() ? "" : host->errors().front());
  std::vector<Json> writes;
  host->engine().events().Subscribe([&](const EngineEvent& e) {
    if (e.kind == "store.write") writes.push_back(e.data);
  });

  host->store().SetInt("Cash", 10);
  {
    // Every later write fails, as on a full disk.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(host->store().path().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER full BEFORE UPDATE ON entries BEGIN "
                           "SELECT RAISE(ABORT, 'disk full'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  host->store().SetInt("Cash", 20);

  ASSERT_EQ(writes.size(), 2u);
  EXPECT_FALSE(writes[0].contains("ok")) << writes[0].dump();
  EXPECT_EQ(writes[1].value("ok", true), false) << writes[1].dump();
  EXPECT_NE(writes[1].value("error", "").find("disk full"), std::string::npos) << writes[1].dump();
  EXPECT_EQ(writes[1].value("value", 0), 20);
  host.reset();
  log::SetConsoleEnabled(true);
}

}  // namespace
}  // namespace cm
