// A library whose pages were overwritten in the middle: the read that
// finds the damage, wherever it runs, makes the model say so once, naming
// the file and what the user can do, and nothing else stops working.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/model/tests/support/AppHarness.h"

namespace kel {
namespace {

using namespace kel::testing;
using namespace std::chrono_literals;

// Overwrites the pages from `from` to `to` (fractions of the file) with a
// pattern no page starts with.
void overwriteMiddle(const FilePath& path, double from, double to) {
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    constexpr off_t kPage = 4096;
    const off_t first = off_t(double(st.st_size) * from) / kPage * kPage;
    const off_t last = off_t(double(st.st_size) * to) / kPage * kPage;
    const std::string garbage(size_t(kPage), '\x55');
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (off_t at = first; at < last; at += kPage)
        ASSERT_EQ(::pwrite(fd, garbage.data(), garbage.size(), at), ssize_t(kPage));
    ::close(fd);
}

TEST(DamagedLibraryRead, TheDamageIsToldOnceNamingTheFileAndWhatToDo) {
    TemporaryFolder folder;
    const FilePath path = folder.file("Library.sqlite");
    ListID list;
    {
        auto store = FileStore::open(path, testOptions());
        ListSpec spec;
        spec.files = 50000;
        list = writeList(store, spec);
        store->checkpoint(db::CheckpointMode::truncate);
    }
    overwriteMiddle(path, 0.4, 0.6);

    FakeServices fakes;
    auto model = readyModel(fakes.make(path));
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->isTemporaryLibrary());
    // Reading the list's rows meets the damaged pages.
    model->selectList(list);
    ASSERT_TRUE(pumpUntil([&] {
        return model->presentedError() &&
               model->presentedError()->message == "Your library is damaged.";
    }));
    const PresentedError told = *model->presentedError();
    EXPECT_NE(told.detail.find("\u201C" + path.text() + "\u201D"), std::string::npos)
        << told.detail;
    EXPECT_NE(told.detail.find("kelvane library --check"), std::string::npos) << told.detail;
    EXPECT_NE(told.detail.find("backup"), std::string::npos) << told.detail;

    // More reads of damaged pages say nothing more.
    model->openSelectedList(true);
    pumpFor(500ms);
    ASSERT_TRUE(model->presentedError());
    EXPECT_EQ(model->presentedError()->id, told.id);
    // The rest still answers.
    EXPECT_TRUE(model->reloadLists());
}

}  // namespace
}  // namespace kel
