// The gallery over a real list, offscreen: the bar and its preferences,
// the rows of both modes, the selection both ways, the right click, the
// drag of files; and the grabs people look at.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QStandardItemModel>
#include <QStyle>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include "app/layouts/GalleryModel.h"
#include "app/layouts/widgets/GalleryThumbnails.h"
#include "app/layouts/widgets/GalleryView.h"
#include "app/list/tests/ListViewTestSupport.h"
#include "app/model/FolderAccess.h"
#include "app/window/RowDrag.h"
#include "app/window/widgets/ElidedLabel.h"
#include "store/FileStore.h"
#include "testing/TemporaryFolder.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using namespace kel::testing;

constexpr int kGalleryImages = 24;

// A list of 28 rows: 24 pictures written to disk, then a video, a text, a PDF and a folder that
// exist as records alone. With photos and videos shown that gives 25 items, with all items 28.
// Tests may replace pictures or set preferences before they call makeView, since the view is not
// made in SetUp.
class GalleryViewTest : public ViewStoreTest {
  protected:
    void SetUp() override {
        ViewStoreTest::SetUp();
        const std::string root = pictures.path().text();
        std::vector<FileRecord> records;
        int64_t id = 0;
        for (int i = 0; i < kGalleryImages; ++i) {
            // Starting at 100 keeps the numbers at three digits, so sorting by path keeps the
            // pictures in the order they are made.
            const std::string path = root + "/Holiday photo " + std::to_string(100 + i) + ".png";
            // The heights cycle through 200, 220, 240 and 260, so neighbours differ in shape.
            QImage image(320, 200 + 20 * (i % 4), QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 37) % 360, 140, 220));
            QPainter painter(&image);
            painter.setBrush(QColor::fromHsv((i * 37 + 180) % 360, 160, 160));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPoint(160, 100), 70, 60);
            painter.end();
            image.save(QString::fromStdString(path));
            FileRecord r = fileRecord(id++, path, root, 40000 + 1000 * i, FileKind::image);
            // The record carries the size of the file just written, since no scan runs here to
            // read it.
            r.setValue(ColumnID::pixelWidth, CellValue::integer(320));
            r.setValue(ColumnID::pixelHeight, CellValue::integer(image.height()));
            records.push_back(r);
        }
        records.push_back(fileRecord(id++, root + "/Clip.mp4", root, 9000000, FileKind::video));
        records.push_back(fileRecord(id++, root + "/Notes.txt", root, 1200, FileKind::text));
        records.push_back(fileRecord(id++, root + "/Report.pdf", root, 230000, FileKind::pdf));
        records.push_back(folderRecord(id++, root + "/Trips", root));
        list = writeList(store, records, root);
        listModel =
            std::make_unique<ListViewModel>(store, list, store->lists().info(list), preferences);
        ASSERT_TRUE(settle(*listModel));
    }
    void TearDown() override {
        // The view refers to the list model and goes before it. Pool jobs then end and their
        // queued results are delivered before the base fixture takes the store down.
        view.reset();
        listModel.reset();
        ListViewModel::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
        // The row drag state is shared by the process; a test that stopped halfway through a drag
        // would otherwise hand it to the next one.
        if (rowDragInProgress()) endRowDrag();
    }

    void makeView(QSize size = {1240, 780}, GalleryPager::Reads reads = {}) {
        // Noted before the reads are moved into the view, after which the function would be gone
        // from here. It tells settleView that the pool may be blocked.
        readsHeld = bool(reads.store);
        view = std::make_unique<GalleryView>(*listModel, *preferences, &access, std::move(reads));
        view->resize(size);
        view->show();
        settleView();
    }
    // Until the state is applied, the rows are in, and the items on screen
    // have their records and pictures (a paint asks for the pictures).
    void settleView() {
        GalleryModel& model = view->model();
        const GalleryThumbnailQueue& queue = view->thumbnails().queue();
        auto applied = [&] {
            // Waiting for the pool while a read is held there would never return.
            if (!readsHeld) ListViewModel::backgroundPool().waitForDone();
            return !model.hasPending() && !model.isQuerying();
        };
        auto recordsIn = [&] {
            if (readsHeld) return true;
            // Only the items on screen are checked, as the rest may stay unread. The range is also
            // cut at the row count, because the visible range may reach past the last item.
            const GalleryItemRange visible = view->grid()->visibleItems();
            for (int64_t i = visible.first; i < visible.last && i < model.rowCount(); ++i)
                if (model.data(model.index(int(i)), GalleryModel::ItemStateRole).toInt() ==
                    int(GalleryPager::ItemState::pending))
                    return false;
            return true;
        };
        auto picturesIn = [&] { return queue.inFlightCount() == 0 && queue.pendingCount() == 0; };
        ASSERT_TRUE(pumpListUntil([&] { return applied() && recordsIn(); }));
        // This paint requests the pictures. Without it the picture queue would still be empty and
        // the next wait would end at once, before anything was loaded.
        view->grab();
        ASSERT_TRUE(pumpListUntil([&] { return picturesIn(); }));
        // Gives repaints and other short follow-up work after the last picture time to run.
        pumpListFor(std::chrono::milliseconds(60));
    }
    void chooseAll() {
        // The argument stands for media only, so false is the "All items" choice.
        view->showAction(false)->trigger();
        settleView();
    }

    TemporaryFolder pictures;
    ListID list{0};
    // Kept for the whole test, so a second makeView finds what the first view stored.
    std::shared_ptr<Preferences> preferences = Preferences::inMemory();
    // Built from the preferences, so it has to be declared after them.
    FolderAccess access{preferences};
    std::unique_ptr<ListViewModel> listModel;
    std::unique_ptr<GalleryView> view;
    bool readsHeld = false;
};

TEST_F(GalleryViewTest, AFirstLaunchShowsPhotosAndVideosWithDetailsAtSide160) {
    makeView();
    EXPECT_EQ(view->menuButton()->text(), "Photos and videos");
    EXPECT_EQ(view->menuButton()->toolTip(), "Choose what the Gallery shows and its captions");
    EXPECT_EQ(view->grid()->accessibleName(), "Gallery");
    EXPECT_EQ(view->slider()->accessibleName(), "Thumbnail size");
    EXPECT_EQ(view->slider()->minimum(), 80);
    EXPECT_EQ(view->slider()->maximum(), 400);
    EXPECT_EQ(view->slider()->value(), 160);
    EXPECT_TRUE(view->captionAction(GalleryCaption::details)->isChecked());
    // The 24 pictures and the video; the text, the PDF and the folder are left out.
    EXPECT_EQ(view->model().rowCount(), kGalleryImages + 1);
    EXPECT_TRUE(view->countLabel()->isVisible());
    EXPECT_EQ(view->countLabel()->fullText(), QString("%1 shown").arg(kGalleryImages + 1));
    EXPECT_EQ(view->grid()->galleryLayout().captionHeight(), 36);
}

TEST_F(GalleryViewTest, TheMenuAndCountStayWholeBesideTheInspectorAt900) {
    // A 900-wide window with the inspector open leaves the gallery about
    // 360 wide (about 420 with a 12-point font, the sidebar at its
    // narrowest): the slider narrows, the menu and the count stay whole.
    const QFont desktopFont = QApplication::font();
    QFont larger = desktopFont;
    larger.setPointSize(12);
    for (const auto& [font, width] : {std::pair{desktopFont, 360}, std::pair{larger, 420}}) {
        SCOPED_TRACE(font.pointSizeF());
        // The font belongs to the whole application. It is set before the view is made, so the bar
        // is laid out with it from the start, and it is put back after the loop.
        QApplication::setFont(font);
        makeView({width, 560});
        ElidedLabel* count = view->countLabel();
        // Equal texts mean the label has not been shortened with an ellipsis.
        EXPECT_EQ(count->text(), count->fullText());
        EXPECT_GE(count->width(), count->sizeHint().width());
        QToolButton* menu = view->menuButton();
        EXPECT_GE(menu->width(), menu->sizeHint().width());
        // The slider is below its widest, which shows that it is the part giving up the space.
        EXPECT_LT(view->slider()->width(), view->slider()->maximumWidth());
    }
    QApplication::setFont(desktopFont);
}

TEST_F(GalleryViewTest, AllItemsShowsTheListsRowsAndIsRemembered) {
    makeView();
    chooseAll();
    EXPECT_EQ(view->menuButton()->text(), "All items");
    // All 28 rows, the folder included.
    EXPECT_EQ(view->model().rowCount(), int(listModel->orderedIDs().size()));
    EXPECT_FALSE(preferences->boolean("GalleryMediaOnly"));
    // The view is destroyed and made again from the same preferences, as a new launch would do, so
    // the choice can come from nowhere else.
    view.reset();
    makeView();
    EXPECT_EQ(view->menuButton()->text(), "All items");
    EXPECT_TRUE(view->showAction(false)->isChecked());
}

TEST_F(GalleryViewTest, TheSliderAndCaptionsChangeTheLayoutWithoutReloading) {
    makeView();
    // Taken once the view is settled, so later growth could come only from the slider or the
    // captions.
    const int reloads = view->model().reloadCount();
    const int64_t columns = view->grid()->galleryLayout().columns();
    view->slider()->setValue(300);
    settleView();
    // Bigger tiles in the same width leave room for fewer columns.
    EXPECT_LT(view->grid()->galleryLayout().columns(), columns);
    EXPECT_EQ(preferences->real("GalleryThumbnailSize"), 300);
    view->captionAction(GalleryCaption::none)->trigger();
    settleView();
    // Without captions 4 pixels remain under each tile.
    EXPECT_EQ(view->grid()->galleryLayout().captionHeight(), 4);
    EXPECT_EQ(preferences->string("GalleryCaption"), "none");
    EXPECT_EQ(view->model().reloadCount(), reloads);
}

TEST_F(GalleryViewTest, StoredPreferencesThatMakeNoSenseOpenSafely) {
    struct Case {
        PreferenceValue side;
        double expected;
    };
    // Numbers are brought into 80 to 400: -5 gives 80 and 1e9 gives 400, while 222 is kept. Text
    // that is no number ends at the lower limit of 80, not at the first launch's 160.
    for (const Case& c : {Case{PreferenceValue(-5.0), 80}, Case{PreferenceValue("abc"), 80},
                          Case{PreferenceValue(1e9), 400}, Case{PreferenceValue(222.0), 222}}) {
        preferences->set("GalleryThumbnailSize", c.side);
        preferences->set("GalleryCaption", "Everything");
        makeView({900, 560});
        EXPECT_EQ(view->model().side(), c.expected);
        EXPECT_EQ(view->slider()->value(), int(c.expected));
        // An unknown caption name falls back to details.
        EXPECT_EQ(view->model().caption(), GalleryCaption::details);
        view.reset();
    }
}

TEST_F(GalleryViewTest, SelectionGoesBothWays) {
    makeView();
    view->grid()->selectionModel()->select(
        QItemSelection(view->model().index(2), view->model().index(4)),
        QItemSelectionModel::ClearAndSelect);
    // A reference is enough, as changing the selection does not rebuild the ids.
    const std::vector<RowID>& ids = view->model().ids();
    EXPECT_EQ(listModel->selection(), (ListViewModel::RowSet{ids[2], ids[3], ids[4]}));

    listModel->setSelection({ids[7], ids[9]});
    settleView();
    // Ranges include both ends, so items 7 and 9 with a gap between them give two ranges of one
    // item.
    EXPECT_EQ(view->grid()->selectedItemRanges(),
              (std::vector<std::pair<int, int>>{{7, 7}, {9, 9}}));
}

TEST_F(GalleryViewTest, ARightClickOutsideTheSelectionSelectsThatItemAlone) {
    makeView();
    const std::vector<RowID>& ids = view->model().ids();
    listModel->setSelection({ids[0], ids[1], ids[2]});
    settleView();
    int menus = 0;
    // Replaces the view's own hook, so no real menu opens and the calls can be counted.
    view->grid()->rowMenu = [&](const QPoint&) { ++menus; };
    const QPoint inside = view->grid()->visualRect(view->model().index(1)).center();
    QContextMenuEvent keep(QContextMenuEvent::Mouse, inside, view->grid()->mapToGlobal(inside));
    QCoreApplication::sendEvent(view->grid()->viewport(), &keep);
    // Item 1 is one of the three selected, so the click keeps them together.
    EXPECT_EQ(listModel->selection().size(), 3u);
    const QPoint outside = view->grid()->visualRect(view->model().index(5)).center();
    QContextMenuEvent alone(QContextMenuEvent::Mouse, outside, view->grid()->mapToGlobal(outside));
    QCoreApplication::sendEvent(view->grid()->viewport(), &alone);
    EXPECT_EQ(listModel->selection(), (ListViewModel::RowSet{ids[5]}));
    // The menu is asked for in both cases, whether or not the selection changed.
    EXPECT_EQ(menus, 2);
}

TEST_F(GalleryViewTest, ArrowKeysMoveTheSelectionByItemsAndRows) {
    makeView();
    GalleryGridView* grid = view->grid();
    grid->setFocus();
    const std::vector<RowID>& ids = view->model().ids();
    const int columns = int(grid->galleryLayout().columns());
    // With at least three columns, Right and Down lead to different items, so the two keys cannot
    // be mistaken for each other.
    ASSERT_GT(columns, 2);
    // Gives the keys a known starting point at item 0.
    grid->setCurrentIndex(view->model().index(0));
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(listModel->selection(), (ListViewModel::RowSet{ids[1]}));
    QTest::keyClick(grid, Qt::Key_Down);
    // Down keeps the column: from item 1 in a grid of six columns it goes to item 7.
    EXPECT_EQ(listModel->selection(), (ListViewModel::RowSet{ids[size_t(1 + columns)]}));
    QTest::keyClick(grid, Qt::Key_End);
    EXPECT_EQ(listModel->selection(), (ListViewModel::RowSet{ids.back()}));
}

TEST_F(GalleryViewTest, ADoubleClickActivatesTheItemUnderThePointerOnly) {
    makeView();
    std::vector<int> activated;
    // Replaces the hook with a recorder, so nothing is opened.
    view->grid()->activate = [&](int item) { activated.push_back(item); };
    const QPoint onItem = view->grid()->visualRect(view->model().index(4)).center();
    QTest::mouseDClick(view->grid()->viewport(), Qt::LeftButton, {}, onItem);
    const QPoint below(5, view->grid()->viewport()->height() - 3);
    // Makes sure the point really lies under the last row; on an item, the second double click
    // would prove nothing.
    ASSERT_FALSE(view->grid()->indexAt(below).isValid());
    QTest::mouseDClick(view->grid()->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(activated, std::vector<int>{4});
}

TEST_F(GalleryViewTest, DraggingOffersTheFilesAndNamesTheRows) {
    makeView();
    // By path the video is item 0 and the photos start at item 1, so item 3 is photo 102.
    std::vector<int> items{0, 3};
    // A drag can name files only for records that are read, and the two may not be in yet, so the
    // request is repeated until both are.
    ASSERT_TRUE(pumpListUntil([&] {
        view->model().readyRecord(0);  // asks for the page when it is not read
        return view->model().readyRecords({{0, 0}, {3, 3}}).size() == 2;
    }));
    // The test owns the data, as no QDrag takes it over here.
    std::unique_ptr<QMimeData> mime(view->grid()->beginDrag(items));
    ASSERT_TRUE(mime);
    const QString uris = QString::fromUtf8(mime->data("text/uri-list"));
    // URIs encode spaces as %20, which is why the file name is looked up in that form.
    EXPECT_TRUE(uris.contains("Holiday%20photo%20102.png")) << uris.toStdString();
    EXPECT_TRUE(uris.contains("Clip.mp4")) << uris.toStdString();
    // File managers that follow GNOME's format expect the operation on the first line and the URIs
    // after it.
    EXPECT_TRUE(mime->data("x-special/gnome-copied-files").startsWith("copy\nfile://"));
    EXPECT_TRUE(rowDragInProgress());
    EXPECT_EQ(rowDragSourceList(), list);
    EXPECT_EQ(rowDragRows().size(), 2u);
    // Ends the shared drag state that beginDrag set up.
    view->grid()->endDrag();
    EXPECT_FALSE(rowDragInProgress());
}

TEST_F(GalleryViewTest, AMissingFileShowsItsPlaceholderAndNoMessage) {
    // Deleted after the list was written and before the view exists: the record remains and its
    // load finds no file.
    QFile::remove(QString::fromStdString(pictures.path().text() + "/Holiday photo 100.png"));
    makeView();
    // Sorted by path: the video first, then the photos.
    const RowID missing = view->model().ids()[1];
    // Bucket 0 means that no picture is shown for the row.
    EXPECT_EQ(view->model().shownBucket(missing), 0);
    EXPECT_FALSE(view->thumbnails().cachedImage(missing, 192).image);
    // The neighbour has its picture, so the missing one is not just a matter of loading too early.
    EXPECT_TRUE(view->thumbnails().cachedImage(view->model().ids()[2], 192).image);
}

// A square picture with transparency, as an icon is: a ring of `ring` on
// nothing, its middle and corners see-through.
QImage galleryRingPicture(QColor ring) {
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A pen 50 wide on a radius of 85 inks the band from 60 to 110 pixels around the centre. The
    // middle stays clear, and so does the border, 128 pixels out.
    painter.setPen(QPen(ring, 50));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(128, 128), 85, 85);
    painter.end();
    return image;
}

QPalette galleryDarkPalette();

TEST_F(GalleryViewTest, PicturesWithTransparencyShowTheViewBehindThem) {
    // The first pictures become icons: a coloured ring and a symbolic
    // (black) one, both on nothing.
    const QColor colours[] = {QColor(0x35, 0x84, 0xe4), Qt::black};
    const std::string root = pictures.path().text();
    // The files are replaced before any view is made, so no earlier picture of them can be cached
    // in it.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(galleryRingPicture(colours[i])
                        .save(QString::fromStdString(root + "/Holiday photo " +
                                                     std::to_string(100 + i) + ".png")));
    const QString dir = QStringLiteral(KEL_GRAB_DIR);
    QDir().mkpath(dir);
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeView();
        // The palette changes on a view that is already shown, so settling again repaints it
        // before the grab.
        if (dark) view->setPalette(galleryDarkPalette());
        settleView();
        const QImage shot = view->grab().toImage();
        EXPECT_TRUE(shot.save(
            dir + (dark ? "/gallery-transparent-dark.png" : "/gallery-transparent-light.png")));
        // The colour the see-through parts must show; it differs between the light and the dark
        // round.
        const QColor behind = view->palette().color(QPalette::Base);
        for (int i = 0; i < 2; ++i) {
            // Sorted by path, the video comes first.
            const QRect cell = view->grid()->visualRect(view->model().index(1 + i));
            const QPoint origin = view->grid()->viewport()->mapTo(view.get(), cell.topLeft());
            // The picture's square has a margin of 6 pixels on both sides of the cell.
            const int side = cell.width() - 12;
            const QPoint middle = origin + QPoint(6 + side / 2, 6 + side / 2);
            // The ring's radius scales with the picture: 85 of 256 pixels becomes 53 in a square
            // of 160. The pen's width leaves room for rounding on either side.
            const QPoint onRing = middle - QPoint(0, side * 85 / 256);
            // The three channel differences added up may reach 24, which allows for scaling and
            // smoothing.
            const auto near = [](QColor a, QColor b) {
                return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                           std::abs(a.blue() - b.blue()) <=
                       24;
            };
            EXPECT_TRUE(near(shot.pixelColor(middle), behind))
                << i << ": " << shot.pixelColor(middle).name().toStdString() << " where "
                << behind.name().toStdString() << " shows through";
            EXPECT_TRUE(near(shot.pixelColor(onRing), colours[i]))
                << i << ": " << shot.pixelColor(onRing).name().toStdString();
        }
        view.reset();
    }
}

// The bar's menu opens with its "Show" header wholly inside it, below its
// frame and with room around its text, and the header takes a readable
// colour again when the palette turns dark while the menu exists.
TEST_F(GalleryViewTest, TheMenusHeadersHaveRoomAndFollowThePalette) {
    makeView();
    QMenu* menu = view->menuButton()->menu();
    ASSERT_TRUE(menu);
    // Kept to be put back at the end, since the palette belongs to the whole application.
    const QPalette light = QApplication::palette();
    const QPalette dark = galleryDarkPalette();
    // The same menu goes through both rounds without being made again, so the second shows whether
    // its headers follow a change of palette.
    for (const QPalette* tone : {&light, &dark}) {
        const QPalette& palette = *tone;
        QApplication::setPalette(palette);
        menu->popup(view->menuButton()->mapToGlobal(QPoint(0, view->menuButton()->height())));
        ASSERT_TRUE(pumpListUntil([&] { return menu->isVisible(); }));
        pumpListFor(std::chrono::milliseconds(30));
        QAction* first = menu->actions().value(0);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->text(), "Show");
        const QRect header = menu->actionGeometry(first);
        // The header must start below the frame the style draws around a menu.
        EXPECT_GE(header.top(),
                  menu->style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, menu));
        QFont bold = menu->font();
        bold.setBold(true);
        // Measured with the bold form of the menu's font, plus 4 pixels of room.
        EXPECT_GE(header.height(), QFontMetrics(bold).height() + 4);
        const QList<QLabel*> headers = menu->findChildren<QLabel*>("menuHeader");
        ASSERT_EQ(headers.size(), 2);
        for (QLabel* label : headers) {
            // Between the menu's text and its background: muted, readable.
            const QColor text = label->palette().color(QPalette::Disabled, QPalette::WindowText);
            const QColor window = menu->palette().color(QPalette::Window);
            const QColor full = menu->palette().color(QPalette::WindowText);
            const auto distance = [](QColor a, QColor b) {
                return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                       std::abs(a.blue() - b.blue());
            };
            // The text must be nearer to the full text colour than the background is, and more
            // than half the full contrast away from the background. With 230, 230, 230 on 40, 40,
            // 42 the contrast is 190 + 190 + 188 = 568, so the header has to lie more than 284
            // from the background.
            EXPECT_LT(distance(text, full), distance(window, full)) << label->text().toStdString();
            EXPECT_GT(distance(text, window), distance(window, full) / 2)
                << label->text().toStdString();
        }
        QDir().mkpath(QStringLiteral(KEL_GRAB_DIR));
        EXPECT_TRUE(menu->grab().save(QStringLiteral("%1/gallery-menu-%2.png")
                                          .arg(KEL_GRAB_DIR)
                                          .arg(tone == &light ? "light" : "dark")));
        // Hidden before the palette changes, so the next round opens it anew.
        menu->hide();
        pumpListFor(std::chrono::milliseconds(20));
    }
    QApplication::setPalette(light);
}

// A picture smaller than its tile (an icon file of 16 x 16, a 40 x 30
// sketch) is drawn at its own size in the middle of the tile, light and
// dark, not blown up to the tile and blurred.
TEST_F(GalleryViewTest, TinyPicturesAreDrawnAtTheirOwnSize) {
    const std::string root = pictures.path().text();
    const struct {
        QSize size;
        QColor colour;
    } tiny[] = {{{16, 16}, QColor(0xe0, 0x1b, 0x24)}, {{40, 30}, QColor(0x26, 0xa2, 0x69)}};
    // Overwrites the first two pictures with the small ones. The records keep their old 320-pixel
    // width, so the drawn size has to come from the file.
    for (int i = 0; i < 2; ++i) {
        QImage image(tiny[i].size, QImage::Format_RGB32);
        image.fill(tiny[i].colour);
        ASSERT_TRUE(image.save(
            QString::fromStdString(root + "/Holiday photo " + std::to_string(100 + i) + ".png")));
    }
    const QString dir = QStringLiteral(KEL_GRAB_DIR);
    QDir().mkpath(dir);
    // Four rounds: light and dark, each in a large and a small window, with a new view every time.
    for (bool dark : {false, true})
        for (const QSize size : {QSize(1240, 780), QSize(900, 560)}) {
            const std::string where =
                std::string(dark ? "dark" : "light") + " at " + std::to_string(size.width());
            makeView(size);
            if (dark) view->setPalette(galleryDarkPalette());
            settleView();
            const QImage shot = view->grab().toImage();
            EXPECT_TRUE(shot.save(QString("%1/gallery-tiny-pictures-%2-%3x%4.png")
                                      .arg(dir)
                                      .arg(dark ? "dark" : "light")
                                      .arg(size.width())
                                      .arg(size.height())));
            for (int i = 0; i < 2; ++i) {
                // Sorted by path, the video comes first.
                const QRect cell = view->grid()->visualRect(view->model().index(1 + i));
                // The grab covers the whole view, while visualRect answers in viewport
                // coordinates, so the cell is moved over first.
                const QRect tile(view->grid()->viewport()->mapTo(view.get(), cell.topLeft()),
                                 cell.size());
                // The tile must be more than twice as wide as the picture, otherwise an
                // enlargement could hardly be told from the real size.
                ASSERT_GT(tile.width() - 12, 2 * tiny[i].size.width()) << where;
                QRect painted;
                int count = 0;
                // Counts the pixels of exactly the picture's colour and gathers the rectangle
                // around them. Blurred edge pixels have mixed colours and are not counted.
                for (int y = tile.top(); y <= tile.bottom(); ++y)
                    for (int x = tile.left(); x <= tile.right(); ++x)
                        if (shot.pixelColor(x, y) == tiny[i].colour) {
                            ++count;
                            painted |= QRect(x, y, 1, 1);
                        }
                // For 16 x 16 that is 256 pixels, and the count must lie between 204 and 256; for
                // 40 x 30 it is 1200, with at least 960. More would mean an enlargement, far fewer
                // a shrunken or blurred picture.
                const int own = tiny[i].size.width() * tiny[i].size.height();
                EXPECT_LE(count, own) << where << " picture " << i;
                EXPECT_GE(count, own * 8 / 10) << where << " picture " << i;
                EXPECT_LE(painted.width(), tiny[i].size.width()) << where << " picture " << i;
                // In the middle of the picture's square.
                const QPoint middle =
                    tile.topLeft() + QPoint(tile.width() / 2, 6 + (tile.width() - 12) / 2);
                // The centre of the picture's square lies 6 pixels plus half its side below the
                // top of the tile. Three pixels of leeway cover halves that round down.
                EXPECT_LE((painted.center() - middle).manhattanLength(), 3)
                    << where << " picture " << i;
            }
            view.reset();
        }
}

// The first and last rows of `image` holding ink of one colour: pixels
// that lean to blue (`blue`) or to red; -1 for both when there are none.
std::pair<int, int> galleryInkRows(const QImage& image, bool blue) {
    std::pair<int, int> rows{-1, -1};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // White, grey and black have equal red and blue and are skipped, as is faint
            // smoothing. Blue half blended into white, about 128, 128, 255, differs by 127 and
            // counts.
            if ((blue ? c.blue() - c.red() : c.red() - c.blue()) <= 64) continue;
            if (rows.first < 0) rows.first = y;
            rows.second = y;
            // One inked pixel settles a row; the outer loop goes on, so the last inked row is what
            // remains in second.
            break;
        }
    return rows;
}

// How many rows the ink of `text` in `font` spans drawn with nothing to
// cut it.
int galleryFreeInkHeight(const QString& text, const QFont& font, bool blue) {
    const QFontMetrics metrics(font);
    // Four line heights tall with the baseline at the second, and 20 pixels free on either side,
    // so that ascenders, descenders and a taller fallback font all fit.
    QImage image(metrics.horizontalAdvance(text) + 40, 4 * metrics.height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(blue ? Qt::blue : Qt::red);
    painter.drawText(QPointF(20, 2 * metrics.height()), text);
    painter.end();
    const auto [first, last] = galleryInkRows(image, blue);
    return first < 0 ? 0 : last - first + 1;
}

// A caption's lines stand as tall as their fonts set them, the fallback a
// CJK name is partly drawn in included, in the desktop's font and after a
// change to a 12-pt one while the gallery is open: the cells grow with
// them, the name keeps its underscores and descenders, and it stays above
// the details instead of running into them.
TEST_F(GalleryViewTest, CaptionLinesStandAsTallAsTheirFontsSetThem) {
    // The name has an underscore and brackets, which reach below the baseline, and two characters
    // that a Latin font leaves to a fallback font.
    const QString name = QStringLiteral("IMG_0001 (2) \u5199\u771f.jpg");
    const QString details = QStringLiteral("64 \u00d7 48 \u00b7 jpg_2 KB");
    // A plain model with one item supplies the two caption roles, so the delegate can be tried on
    // chosen text without a file of that name.
    QStandardItemModel items(1, 1);
    items.setData(items.index(0, 0), name, GalleryModel::NameRole);
    items.setData(items.index(0, 0), details, GalleryModel::DetailRole);
    const QFont desktopFont = QApplication::font();
    QFont larger = desktopFont;
    larger.setPointSize(12);
    makeView();
    for (const auto& [fontName, font] :
         {std::pair{"desktop", desktopFont}, std::pair{"12pt", larger}}) {
        // The view is already open, so this checks that it measures its captions again when the
        // font changes.
        QApplication::setFont(font);
        settleView();
        const QFont viewFont = view->grid()->font();
        ASSERT_EQ(viewFont.pointSizeF(), font.pointSizeF()) << fontName;
        QFont nameFont = viewFont;
        nameFont.setWeight(QFont::Medium);
        // The delegate's two fonts are rebuilt here: a medium weight for the name, one point
        // smaller for the details. If the delegate's fonts change, these have to change with them.
        QFont detailFont = viewFont;
        detailFont.setPointSizeF(viewFont.pointSizeF() - 1);
        const GalleryLayout& layout = view->grid()->galleryLayout();
        // Both lines at their full spacing and 6 pixels more have to fit.
        EXPECT_GE(layout.captionHeight(),
                  6 + QFontMetrics(nameFont).lineSpacing() + QFontMetrics(detailFont).lineSpacing())
            << fontName;
        if (font == desktopFont) EXPECT_EQ(layout.captionHeight(), 36);
        // A cell is a square for the picture with the caption below it, so taller lines make the
        // cell taller and leave its width alone.
        EXPECT_EQ(layout.cellSize().height(), layout.cellSize().width() + layout.captionHeight())
            << fontName;

        // One cell drawn by the view's delegate: the name in blue, the
        // details in red, on white.
        const QSize size = layout.cellSize().toSize();
        QImage cell(size, QImage::Format_RGB32);
        cell.fill(Qt::white);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), size);
        option.font = viewFont;
        // The delegate takes the name's colour from Text and that of the details from
        // PlaceholderText. Blue and red let the ink of the two lines be told apart.
        option.palette.setColor(QPalette::Text, Qt::blue);
        option.palette.setColor(QPalette::PlaceholderText, Qt::red);
        QPainter painter(&cell);
        view->grid()->itemDelegate()->paint(&painter, option, items.index(0, 0));
        painter.end();
        QDir().mkpath(QStringLiteral(KEL_GRAB_DIR));
        cell.save(QStringLiteral("%1/gallery-caption-lines-%2.png").arg(KEL_GRAB_DIR, fontName));

        const int textWidth = size.width() - 8;
        // Shortened in the same way and to the same width as in the cell, so that the free drawing
        // has the same letters to measure.
        const QString shownName =
            QFontMetrics(nameFont).elidedText(name, Qt::ElideMiddle, textWidth);
        const QString shownDetails =
            QFontMetrics(detailFont).elidedText(details, Qt::ElideMiddle, textWidth);
        const auto [nameTop, nameBottom] = galleryInkRows(cell, true);
        const auto [detailTop, detailBottom] = galleryInkRows(cell, false);
        // A line without ink gives -1, and the comparisons below would then mean nothing.
        ASSERT_GE(nameTop, 0) << fontName;
        ASSERT_GE(detailTop, 0) << fontName;
        // The picture's square ends 6 pixels above the row numbered by the cell's width, so the
        // name may not start higher than that.
        EXPECT_GE(nameTop, size.width() - 6) << fontName << ": the name is below the picture";
        EXPECT_LT(nameBottom, detailTop) << fontName << ": the name runs into the details";
        // Nothing of either line cut off (a row's tolerance for where the
        // centred baseline falls).
        EXPECT_GE(nameBottom - nameTop + 1, galleryFreeInkHeight(shownName, nameFont, true) - 1)
            << fontName;
        EXPECT_GE(detailBottom - detailTop + 1,
                  galleryFreeInkHeight(shownDetails, detailFont, false) - 1)
            << fontName;
        // The cell's last row stays clear of ink, which shows that the descenders of the details
        // are not cut off at the bottom.
        EXPECT_LT(detailBottom, size.height() - 1) << fontName;
    }
    QApplication::setFont(desktopFont);
}

// An icon theme whose only picture of a type is 16 px: the gallery's
// placeholder keeps it at 16 px instead of a 128-px enlargement.
TEST(GalleryPlaceholderIcon, AThemesSmallIconKeepsItsSize) {
    TemporaryFolder themes("kel-themes");
    const QString base = QString::fromStdString(themes.path().text());
    QDir().mkpath(base + "/kelvane-tiny/16x16/mimetypes");
    {
        QFile index(base + "/kelvane-tiny/index.theme");
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        // The theme declares one fixed directory of size 16, so Qt has no larger picture to choose
        // for any request.
        index.write(
            "[Icon Theme]\nName=kelvane-tiny\nDirectories=16x16/mimetypes\n\n"
            "[16x16/mimetypes]\nSize=16\nType=Fixed\n");
    }
    QImage small(16, 16, QImage::Format_ARGB32);
    small.fill(QColor(0xe0, 0x1b, 0x24));
    // The generic type for unknown files is the one picture the theme has, and an unknown
    // extension is expected to end there.
    ASSERT_TRUE(small.save(base + "/kelvane-tiny/16x16/mimetypes/application-octet-stream.png"));
    // Search paths and theme name hold for the whole process, so both are kept and put back at the
    // end.
    const QStringList savedPaths = QIcon::themeSearchPaths();
    const QString savedTheme = QIcon::themeName();
    QIcon::setThemeSearchPaths({base});
    QIcon::setThemeName("kelvane-tiny");
    // An extension of its own, so no earlier test has its icon cached.
    const FileRecord record =
        fileRecord(1, "/home/ada/Sketch.kelvanetinyicon", "/home/ada", 10, FileKind::other);
    const QIcon icon = GalleryThumbnails::placeholderIcon(record);
    // Asked for 128 pixels at both ratios, the icon answers with 16 x 16 each time, not even
    // doubled at ratio 2.
    for (qreal ratio : {1.0, 2.0}) {
        const QPixmap picture = icon.pixmap(QSize(128, 128), ratio);
        EXPECT_EQ(picture.size(), QSize(16, 16)) << ratio;
    }
    QIcon::setThemeName(savedTheme);
    QIcon::setThemeSearchPaths(savedPaths);
}

// A fixed set of dark colours, so the dark checks and grabs do not depend on the desktop's theme.
// Roles left unset keep QPalette's defaults.
QPalette galleryDarkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(40, 40, 42));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 32));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 155));
    p.setColor(QPalette::Button, QColor(50, 50, 52));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Highlight, QColor(60, 120, 220));
    return p;
}

// Saves pictures for people to look at; the checks are that views settle and files can be written.
// Preferences last through the whole test, so each group puts back the ones that the next group
// relies on.
TEST_F(GalleryViewTest, Grabs) {
    const QString dir = QStringLiteral(KEL_GRAB_DIR);
    QDir().mkpath(dir);
    auto save = [&](const QString& name) {
        const QString path = dir + "/" + name + ".png";
        EXPECT_TRUE(view->grab().save(path)) << path.toStdString();
    };
    for (const QSize size : {QSize(1240, 780), QSize(900, 560)}) {
        const QString suffix = QString("-%1x%2").arg(size.width()).arg(size.height());
        for (GalleryCaption caption : kAllGalleryCaptions) {
            // Stored before the view is made, because the view reads its caption choice when it
            // opens.
            preferences->set("GalleryCaption", std::string(galleryCaptionRawValue(caption)));
            makeView(size);
            save(QString("gallery-caption-%1%2")
                     .arg(QString::fromLatin1(galleryCaptionRawValue(caption).data()))
                     .arg(suffix));
            view.reset();
        }
        preferences->set("GalleryCaption", "details");
        // The two ends of the slider's range.
        for (int side : {80, 400}) {
            preferences->set("GalleryThumbnailSize", double(side));
            makeView(size);
            save(QString("gallery-side-%1%2").arg(side).arg(suffix));
            view.reset();
        }
        preferences->set("GalleryThumbnailSize", 160.0);

        preferences->set("GalleryMediaOnly", false);
        makeView(size);
        listModel->setSelection({view->model().ids()[1], view->model().ids()[2]});
        settleView();
        save("gallery-all-selected" + suffix);
        view->setPalette(galleryDarkPalette());
        settleView();
        save("gallery-all-selected-dark" + suffix);
        // Twice the pixels with a device pixel ratio of 2 keeps the logical size, so the layout is
        // the same and everything is drawn at double resolution.
        QPixmap twice(view->size() * 2);
        twice.setDevicePixelRatio(2);
        twice.fill(Qt::transparent);
        // The default palette returns before this grab, which follows the dark one on the same
        // view.
        view->setPalette(QPalette());
        view->render(&twice);
        EXPECT_TRUE(twice.save(dir + "/gallery-ratio2" + suffix + ".png"));
        view.reset();

        // Held reads never come back: every item stays on its placeholder.
        auto released = std::make_shared<std::atomic<bool>>(false);
        GalleryPager::Reads held;
        held.store = [released](std::span<const RowID>) -> std::vector<FileRecord> {
            while (!*released) QThread::msleep(5);
            return {};
        };
        // Given a read function, makeView marks the reads as held, and settleView then waits
        // neither for the pool nor for the records.
        makeView(size, held);
        save("gallery-placeholders" + suffix);
        view.reset();
        *released = true;
        // The flag is set just before, as the held read sleeps in 5 ms steps until it sees it;
        // waiting without that would never end.
        ListViewModel::backgroundPool().waitForDone();
        preferences->set("GalleryMediaOnly", true);

        // A search without a match leaves the list empty, which brings up the gallery's empty
        // state. The text is cleared afterwards so the next window size starts with the full list.
        listModel->setSearchText("nothing has this name");
        ASSERT_TRUE(settle(*listModel));
        makeView(size);
        save("gallery-empty" + suffix);
        view.reset();
        listModel->setSearchText("");
        ASSERT_TRUE(settle(*listModel));
    }
}

}  // namespace
}  // namespace kel
