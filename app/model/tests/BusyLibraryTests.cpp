// A library that another process is writing (a long compaction, a stopped
// scan, an open write transaction) is busy, not broken: the model starts at
// once, reads it as it is, keeps trying, and switches to it as soon as it
// is free; a throw-away library never takes its place, so nothing made in
// the session is lost.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>

#include "app/model/tests/support/AppHarness.h"

namespace kel {
namespace {

using namespace kel::testing;
using namespace std::chrono_literals;

// A write transaction another connection holds on the library until
// released, as a kelvane command writing it does.
class HeldWrite {
  public:
    explicit HeldWrite(const FilePath& library) {
        sqlite3_open_v2(library.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        holding_ = sqlite3_exec(db_, "BEGIN IMMEDIATE; UPDATE list SET name = name", nullptr,
                                nullptr, nullptr) == SQLITE_OK;
    }
    ~HeldWrite() {
        release();
        sqlite3_close_v2(db_);
    }
    bool holding() const { return holding_; }
    void release() {
        if (holding_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        holding_ = false;
    }

  private:
    sqlite3* db_ = nullptr;
    bool holding_ = false;
};

TEST(BusyLibrary, TheSessionWaitsForTheLibraryAndNeverTakesAThrowAwayOne) {
    TemporaryFolder folder;
    const FilePath path = folder.file("Library.sqlite");
    ListID kept;
    {
        auto store = FileStore::open(path, testOptions());
        kept = writeList(store, ListSpec{});
    }
    HeldWrite held(path);
    ASSERT_TRUE(held.holding());

    FakeServices fakes;
    AppServices services = fakes.make(path);
    services.libraryRetryInterval = 50ms;
    const auto started = std::chrono::steady_clock::now();
    auto model = AppModel::create(std::move(services));
    // At once, not after the busy time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(model->libraryHold(), AppModel::LibraryHold::busy);
    EXPECT_FALSE(model->isTemporaryLibrary());
    EXPECT_FALSE(model->isLibraryReady());
    EXPECT_FALSE(model->presentedError());
    // The lists are read as they are meanwhile.
    ASSERT_EQ(model->lists().size(), 1u);
    EXPECT_EQ(model->lists()[0].id, kept);
    pumpFor(300ms);
    EXPECT_EQ(model->libraryHold(), AppModel::LibraryHold::busy);
    EXPECT_TRUE(model->launchSteps().empty());

    // Free: the library opens, with the launch work, and takes writes.
    held.release();
    ASSERT_TRUE(pumpUntil([&] {
        return model->libraryHold() == AppModel::LibraryHold::none && model->isLibraryReady() &&
               !model->launchSteps().empty();
    }));
    EXPECT_FALSE(model->isTemporaryLibrary());
    EXPECT_FALSE(model->presentedError());
    model->renameList(kept, "Renamed while running");
    ASSERT_TRUE(pumpUntil([&] {
        return !model->lists().empty() && model->lists()[0].name == "Renamed while running";
    }));
    model.reset();
    EXPECT_EQ(FileStore::openToRead(path, testOptions())->lists().all().at(0).name,
              "Renamed while running");
}

}  // namespace
}  // namespace kel
