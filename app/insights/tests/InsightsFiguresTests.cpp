// The figures the Insights screen shows are those of the command line: a
// fixture folder (photos with camera and location data, a song with a
// genre, a video, documents, nested folders) scanned by `kelvane scan`, its
// list opened, and the model's statistics, cards and breakdowns compared
// with `kelvane stats --children ROOT --top 12 --media-limit 200`,
// `kelvane insights` and `kelvane breakdown` on the same view (the whole
// list, as the tool reads it).
#include <gtest/gtest.h>

#include "app/insights/InsightsModel.h"
#include "app/list/ListViewModel.h"
#include "app/list/tests/ListViewTestSupport.h"
#include "model/DateCoding.h"
#include "model/JsonDates.h"
#include "testing/Files.h"
#include "testing/MediaFiles.h"
#include "testing/StoreTestSupport.h"
#include "testing/TemporaryFolder.h"

#ifndef KEL_TEST_DATA_ROOT
#error "KEL_TEST_DATA_ROOT must name the repository's root"
#endif

namespace kel {
namespace {

using namespace kel::testing;

class InsightsFiguresTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = folder.path().appending("Fixture");
        const std::string data = std::string(KEL_TEST_DATA_ROOT) + "/metadata/tests/data/";
        const std::string plain = readFile(data + "plain-gray.jpg");
        const std::string camera = readFile(data + "photo.jpg");
        ASSERT_FALSE(plain.empty());
        ASSERT_FALSE(camera.empty());
        makeFolder("Photos/2023");
        makeFolder("Documents/Notes/Old");
        makeFolder("Music");
        makeFolder("Videos");
        writeFile(file("Photos/camera.jpg"), camera);
        writeFile(file("Photos/2023/harbour.jpg"), withExifGps(plain, 48.8566, 2.3522));
        writeFile(file("Photos/2023/plain.jpg"), plain);
        writeFile(file("Music/song.mp3"), makeMp3(20, {{"TIT2", "Song"}, {"TCON", "Jazz"}}));
        writeFile(file("Documents/report.pdf"), makePdf(3, {{"Title", "Report"}}));
        writeFile(file("Documents/Notes/todo.txt"), "buy milk\n");
        writeFile(file("Documents/Notes/Old/empty.txt"), "");
        writeFile(file("Documents/Notes/Old/letter.md"), std::string(4000, 'x'));
        if (supportsUserAttributes(root))
            setAttribute(file("Documents/report.pdf"), "user.xdg.tags", "work,2024");
        // Without FFmpeg's encoders the video is left out.
        encodeMedia(file("Videos/clip.mp4"), "mp4", true, 160, 120);

        const std::string scanned = kelvane("scan '" + root.text() + "'");
        store = FileStore::open(library(), testOptions());
        ASSERT_EQ(store->lists().all().size(), 1u) << scanned;
        list = store->lists().all().front().id;
    }
    void TearDown() override {
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
    }

    FilePath file(const std::string& relative) const { return root.appending(relative); }
    void makeFolder(const std::string& relative) const {
        commandOutput("mkdir -p '" + file(relative).text() + "'");
    }
    FilePath library() const { return folder.file("Library.sqlite"); }
    // The tool's output, run with this test's library and an empty home of
    // its own; standard error too unless `errors` is false.
    std::string kelvane(const std::string& arguments, bool errors = true) const {
        const std::string home = folder.path().text();
        return commandOutput("HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/config' " +
                             "XDG_DATA_HOME='" + home + "/data' '" + KEL_KELVANE + "' " +
                             arguments + " --library '" + library().text() + "' " +
                             (errors ? "2>&1" : "2>/dev/null"));
    }
    Json kelvaneJson(const std::string& arguments) const {
        const std::string text = kelvane(arguments + " --json", false);
        try {
            return parseJson(text);
        } catch (const DecodingError&) {
            ADD_FAILURE() << "kelvane " << arguments << " printed: " << text;
            return Json();
        }
    }

    // The model's results for the list's view, at the reference time.
    std::unique_ptr<InsightsModel> computed(ListViewModel& open,
                                            const std::vector<ColumnID>& columns) {
        InsightsModel::Services services = InsightsModel::Services::standard();
        services.now = [this] { return now; };
        auto model = std::make_unique<InsightsModel>(std::move(services));
        model->update(open, columns);
        EXPECT_TRUE(pumpListUntil([&] { return !model->isComputing(); }));
        EXPECT_FALSE(model->errorText()) << *model->errorText();
        return model;
    }

    void expectTheToolsFigures(ListViewModel& open) {
        const std::vector<ColumnID> columns = {ColumnID::kind, ColumnID::genre, ColumnID::tags,
                                               ColumnID::cameraMake};
        std::unique_ptr<InsightsModel> model = computed(open, columns);
        ASSERT_TRUE(model->stats());
        const std::string at = " --now " + KelDateCoding::formatISODate(now);
        const std::string listNumber = std::to_string(list.rawValue);

        // The statistics, the folder map's folders included.
        const Json stats = kelvaneJson("stats " + listNumber + " --children '" + root.text() +
                                       "' --top 12 --media-limit 200" + at);
        // The tool prints the stored seconds as ISO 8601 dates.
        Json shown = model->stats()->toJson();
        giveDatesAsText(shown, {"modified"});
        EXPECT_EQ(shown.dump(), stats.dump());

        // The cards.
        Json cards = Json::array();
        for (const Insight& card : model->cards()) cards.push_back(card.toJson());
        EXPECT_EQ(cards.dump(), kelvaneJson("insights " + listNumber + at).dump());

        // The breakdowns.
        Json breakdowns = Json::object();
        for (ColumnID column : columns) {
            Json buckets = Json::array();
            for (const FolderStats::Bucket& b : model->columnBreakdowns().at(column))
                buckets.push_back(b.toJson());
            breakdowns[std::string(rawValue(column))] = buckets;
        }
        EXPECT_EQ(breakdowns.dump(),
                  kelvaneJson("breakdown " + listNumber + " kind genre tags cameraMake").dump());
    }

    TemporaryFolder folder;
    FilePath root;
    std::shared_ptr<FileStore> store;
    ListID list{0};
    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    const TimePoint now = TimePoint::fromReferenceSeconds(760000000);
};

TEST_F(InsightsFiguresTest, TheWholeListAsTheCommandLineCountsIt) {
    ListViewModel open(store, list, store->lists().info(list), preferences);
    ASSERT_TRUE(settle(open));
    expectTheToolsFigures(open);
    // The fixture reached every part of the statistics.
    std::unique_ptr<InsightsModel> model = computed(open, {});
    const FolderStats& stats = *model->stats();
    EXPECT_GE(stats.totals.files, 8);
    EXPECT_FALSE(stats.cameras.empty());
    ASSERT_TRUE(stats.childFolders);
    EXPECT_GE(stats.childFolders->size(), 3u);
}

}  // namespace
}  // namespace kel
