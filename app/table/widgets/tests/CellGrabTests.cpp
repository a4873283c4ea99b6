// A fixture table that uses every painter, grabbed offscreen into the build
// folder for people to look at: at the window's first and smallest sizes,
// at pixel ratios 1 and 2, in a light and a dark palette, with rows of 22
// and 34 px.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "app/table/FileTableRoles.h"
#include "app/table/widgets/CellDrawing.h"
#include "app/table/widgets/CellPainters.h"
#include "app/table/widgets/FileIcons.h"
#include "app/table/widgets/IconCell.h"
#include "app/table/widgets/NameCell.h"
#include "app/table/widgets/Thumbnails.h"
#include "app/values/ValueFormatter.h"
#include "testing/qt/ColorContrast.h"

namespace kel {
namespace {

// The position of a name is its column number. fixtureModel fills the cells by number, and the
// first test sets the widths and three of the painters by number, so a reordered list needs all of
// these changed with it.
const std::vector<std::string> kColumns{"checked", "artwork", "name",  "path",  "size",
                                        "kind",    "share",   "kinds", "folder"};

// One table row in plain values, which fixtureModel spreads over the columns as item data. The
// rows below are written as positional lists in which neighbouring fields often share a type, so
// moving a field here could still compile and silently swap values.
struct Fixture {
    std::string name;
    std::string extension;
    std::string parent;
    int64_t size = 0;
    std::string kind;
    bool directory = false;
    bool package = false;
    bool checked = false;
    // A row not read yet: fixtureModel then ignores the other fields and sets nothing but
    // PlaceholderRole on its cells.
    bool placeholder = false;
    // Unset is different from 0: without a value FractionRole is left off the cell altogether,
    // while 0 is stored.
    std::optional<double> share;
    std::map<FileKind, int64_t> kinds;
    QString issue;
    QString badge;
};

// The base rows cover the unusual cases: shares of 1.7, 0.0001, 0 and none, a very long name in a
// deep folder, packages beside plain folders, issue texts, two unread rows and a mix of eight
// equal kinds. Their order matters, because the first test selects rows by number.
std::vector<Fixture> fixtures() {
    const std::string longName =
        "A very long file name that goes on and on to show how names are cut in the middle of "
        "a narrow column.pdf";
    const std::string deep =
        "Projects/Clients/Northwind/2024/Deliverables/Final/Really final/Archive/";
    std::vector<Fixture> rows{
        {"Holiday",
         "",
         "Pictures/",
         3'200'000'000,
         "Folder",
         true,
         false,
         true,
         false,
         1.7,
         {{FileKind::image, 1204}, {FileKind::video, 12}, {FileKind::other, 40}},
         {},
         "1,256"},
        {"IMG_0001.JPG",
         "JPG",
         "Pictures/Holiday/",
         4'812'345,
         "Image",
         false,
         false,
         true,
         false,
         0.25,
         {},
         {},
         {}},
        {"IMG_0002.jpg",
         "jpg",
         "Pictures/Holiday/",
         5'102'000,
         "Image",
         false,
         false,
         false,
         false,
         0.001,
         {},
         {},
         {}},
        {"Interview.mov",
         "mov",
         "Videos/",
         1'523'456'789,
         "Video",
         false,
         false,
         false,
         false,
         0.5,
         {},
         "Its media details (such as duration and codecs) took too long to read and were "
         "skipped.",
         {}},
        {longName, "pdf", deep, 812'000, "PDF", false, false, true, false, 0, {}, {}, {}},
        {"Music",
         "",
         "",
         48'000'000'000,
         "Folder",
         true,
         false,
         false,
         false,
         1,
         {{FileKind::audio, 9000}, {FileKind::image, 300}, {FileKind::text, 30}},
         {},
         "9,330"},
        {"Editor.app",
         "app",
         "Applications/",
         340'000'000,
         "Application",
         true,
         true,
         false,
         false,
         std::nullopt,
         {},
         {},
         {}},
        {"notes.txt",
         "txt",
         "Documents/",
         0,
         "Text",
         false,
         false,
         false,
         false,
         0.0,
         {},
         "Some of its details took too long to read and were skipped.",
         {}},
        {"", "", "", 0, "", false, false, false, true, std::nullopt, {}, {}, {}},
        {"", "", "", 0, "", false, false, false, true, std::nullopt, {}, {}, {}},
        {"Bundle.zip",
         "zip",
         "Downloads/",
         12'000'000,
         "Other",
         true,
         true,
         false,
         false,
         0.02,
         {},
         {},
         {}},
        {"Empty",
         "",
         "Documents/",
         0,
         "Folder",
         true,
         false,
         false,
         false,
         0,
         {{FileKind::text, 0}},
         {},
         ""},
        {"song.flac",
         "flac",
         "Music/Album/",
         31'000'000,
         "Audio",
         false,
         false,
         true,
         false,
         0.1,
         {},
         {},
         {}},
        {"README", "", "Projects/", 2'048, "Other", false, false, false, false, 0.0001, {}, {}, {}},
        {"Mixed",
         "",
         "Archive/",
         7'000'000,
         "Folder",
         true,
         false,
         false,
         false,
         0.6,
         {{FileKind::image, 5},
          {FileKind::video, 5},
          {FileKind::audio, 5},
          {FileKind::text, 5},
          {FileKind::application, 5},
          {FileKind::pdf, 5},
          {FileKind::folder, 5},
          {FileKind::other, 5}},
         {},
         "40"},
    };
    // Fill the taller window with more of the same.
    const size_t base = rows.size();
    // base is taken before the loop because rows grows inside it. With 15 base rows, i = 15 starts
    // again at the first one and adds it as "15 Holiday"; the total is 37. Unread rows keep their
    // empty name.
    for (size_t i = 0; i < 22; ++i) {
        Fixture copy = rows[i % base];
        if (!copy.placeholder) copy.name = std::to_string(i) + " " + copy.name;
        rows.push_back(copy);
    }
    return rows;
}

// Returned without an owner; the model takes the item over in appendRow.
QStandardItem* item(const QString& text = {}) {
    auto* made = new QStandardItem(text);
    made->setEditable(false);
    return made;
}

// Builds the table from item data: row 0 is a group header, and fixture n, counted from 0, sits in
// row n + 1. The cells are filled by column number, in the order of kColumns.
std::unique_ptr<QStandardItemModel> fixtureModel(const ValueFormatter& formatter,
                                                 FileIcons& icons) {
    auto model = std::make_unique<QStandardItemModel>(0, int(kColumns.size()));
    QStringList titles{"", "", "Name", "Path", "Size", "Kind", "Share", "Kinds", "Folder"};
    model->setHorizontalHeaderLabels(titles);
    // The group header row first.
    QList<QStandardItem*> header;
    for (size_t c = 0; c < kColumns.size(); ++c) header << item();
    // Only the first cell carries the header's text and detail; the view later spans it over all
    // columns.
    header[0]->setText("Photos of 2024");
    header[0]->setData("1,204 items, 3.2 GB", DetailRole);
    model->appendRow(header);
    for (const Fixture& f : fixtures()) {
        QList<QStandardItem*> row;
        for (size_t c = 0; c < kColumns.size(); ++c) {
            QStandardItem* cell = item();
            // A delegate is given one index at a time, and TextCell reads PlaceholderRole from its
            // own, so the mark goes on every cell of the row.
            if (f.placeholder) cell->setData(true, PlaceholderRole);
            row << cell;
        }
        if (!f.placeholder) {
            const QString name = QString::fromStdString(f.name);
            // The parent ends with a slash or is empty, so plain joining works. The result has to
            // equal the keys under which the first test stores its two gradients, as for
            // Pictures/Holiday/IMG_0001.JPG. The numbered copies get other paths and so have no
            // stored picture.
            const std::string path = "/home/ada/" + f.parent + f.name;
            row[0]->setData(f.checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            row[0]->setData("Checked", Qt::AccessibleTextRole);
            row[1]->setData(
                QVariant::fromValue(RowArtwork{path, f.extension, f.directory, f.package}),
                ArtworkRole);
            row[2]->setText(name);
            // An empty issue is set as well: TextCell shows a marker only for a text that is not
            // empty.
            row[2]->setData(f.issue, IssueRole);
            row[3]->setData(QVariant::fromValue(PathParts{QString::fromStdString(f.parent), name,
                                                          QString::fromStdString(path)}),
                            PathPartsRole);
            row[4]->setText(
                QString::fromStdString(formatter.text(CellValue::integer(f.size), ColumnID::size)));
            row[4]->setData(int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
            row[5]->setText(QString::fromStdString(f.kind));
            if (f.share) row[6]->setData(*f.share, FractionRole);
            row[7]->setData(QVariant::fromValue(KindMix::of(f.kinds)), KindMixRole);
            row[8]->setText(name);
            row[8]->setData(icons.fileIcon(RowArtwork{path, f.extension, f.directory, f.package}),
                            Qt::DecorationRole);
            row[8]->setData(f.badge, BadgeRole);
        }
        model->appendRow(row);
    }
    return model;
}

// setColor without a colour group sets the active, inactive and disabled groups alike, so the
// highlight stays the same when the window is not active. The icon test starts its third palette
// from this one and replaces only the highlight.
QPalette darkPalette() {
    QPalette p;
    const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(38, 38, 40));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(42, 110, 200));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    p.setColor(QPalette::Light, QColor(70, 70, 72));
    p.setColor(QPalette::Midlight, QColor(60, 60, 62));
    p.setColor(QPalette::Mid, QColor(50, 50, 52));
    p.setColor(QPalette::Dark, QColor(20, 20, 20));
    p.setColor(QPalette::Shadow, Qt::black);
    return p;
}

// 64 × 48 pixels at a ratio of 2 count as 32 × 24 units, so the picture is as wide as
// Thumbnails::kSide but less tall, and the painters also meet a picture that is not square.
QPixmap gradient(const QColor& from, const QColor& to) {
    QImage image(64, 48, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient g(0, 0, 64, 48);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    painter.fillRect(image.rect(), g);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(2);
    return pixmap;
}

// Draws one model in two sizes, two row heights and two palettes at two ratios, which gives 16
// pictures. The checks are light: each file must be written and have the right width, and the look
// of the cells is left to the eye.
TEST(CellGrabs, EveryPainterInBothThemesSizesRatiosAndRowHeights) {
    ValueFormatter formatter(SizeUnit::automatic, "en_US");
    FileIcons icons;
    // The cache keeps a bare pointer to the pool, so the pool is declared first and outlives it.
    QThreadPool pool;
    // Nothing loads here: the pictures shown are the ones stored below.
    Thumbnails thumbnails([](const FilePath&, double, double) { return ThumbnailBytes(); }, &pool);
    // Stored under full paths, so request has nothing to do for these two; any other path asked
    // for gets the empty loader and is recorded as failed.
    thumbnails.store("/home/ada/Pictures/Holiday/IMG_0001.JPG", gradient(Qt::yellow, Qt::darkCyan));
    thumbnails.store("/home/ada/Pictures/Holiday/IMG_0002.jpg", gradient(Qt::red, Qt::blue));
    std::unique_ptr<QStandardItemModel> model = fixtureModel(formatter, icons);

    const QString dir = QStringLiteral(KEL_GRAB_DIR);
    QDir().mkpath(dir);
    const struct {
        int width;
        int height;
    } sizes[] = {{1240, 780}, {900, 560}};
    for (const auto& size : sizes)
        for (int rowHeight : {22, 34})
            for (bool dark : {false, true}) {
                // A new view and new painters for each combination, so no widths, selection or
                // delegates carry over; the model, icons and thumbnails are shared.
                QTableView view;
                view.setModel(model.get());
                view.verticalHeader()->hide();
                view.verticalHeader()->setDefaultSectionSize(rowHeight);
                view.setShowGrid(false);
                view.setSelectionBehavior(QAbstractItemView::SelectRows);
                view.setSelectionMode(QAbstractItemView::ExtendedSelection);
                view.setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
                auto* painters = new CellPainters(&view, formatter, icons, thumbnails);
                painters->apply(kColumns);
                // Off at 22 px and on at 34. The geometry tests expect the 32 px icon in a 34 × 34
                // cell and still the small one at a height of 26, which fits this limit and the
                // column width below.
                painters->setShowThumbnails(rowHeight > 26);
                // Set after apply, which gives a painter even to names it does not know; the later
                // assignment is the one that counts.
                view.setItemDelegateForColumn(6, painters->barCell());
                view.setItemDelegateForColumn(7, painters->kindMixCell());
                view.setItemDelegateForColumn(8, painters->nameCell());
                // A row's delegate takes precedence over a column's in Qt, so the header is drawn
                // by its own painter although the columns have theirs. The span then gives that
                // painter the whole width.
                view.setItemDelegateForRow(0, painters->groupHeaderCell());
                view.setSpan(0, 0, 1, int(kColumns.size()));
                const int widths[] = {26, rowHeight > 26 ? 36 : 26, 260, 300, 90, 90, 110, 110};
                // The eight widths add up to 1012 with 22 px rows, so the ninth column stretches
                // over the rest of a 1240 px view, while at 900 px the table is wider than the
                // view.
                for (int c = 0; c < 8; ++c) view.setColumnWidth(c, widths[c]);
                view.horizontalHeader()->setStretchLastSection(true);
                view.resize(size.width, size.height);
                view.show();
                // A selection is drawn in the active highlight colour only in an active window, so
                // the view asks for activation and focus before it is rendered.
                view.activateWindow();
                view.setFocus();
                // With the header in row 0, rows 2 and 3 are the two photos with a stored picture,
                // and row 5 is the long name: a selected pair and a single selected row.
                view.selectionModel()->select(
                    QItemSelection(model->index(2, 0), model->index(3, 0)),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
                view.selectionModel()->select(
                    model->index(5, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
                QCoreApplication::processEvents();
                for (qreal ratio : {1.0, 2.0}) {
                    // The pixmap is sized in device pixels, 2480 × 1560 for 1240 × 780 at ratio 2,
                    // and then told its ratio, so the view paints in its usual units at the finer
                    // resolution.
                    QPixmap target(QSize(size.width, size.height) * ratio);
                    target.setDevicePixelRatio(ratio);
                    target.fill(Qt::transparent);
                    view.render(&target);
                    const QString file = QStringLiteral("%1/table-cells-%2x%3-%4-row%5-x%6.png")
                                             .arg(dir)
                                             .arg(size.width)
                                             .arg(size.height)
                                             .arg(dark ? "dark" : "light")
                                             .arg(rowHeight)
                                             .arg(int(ratio));
                    ASSERT_TRUE(target.save(file)) << file.toStdString();
                    EXPECT_EQ(target.width(), int(size.width * ratio));
                }
            }
    pool.waitForDone();
}

// Runs the whole route once: painting the cell starts a load, the pool job decodes the PNG, the
// result is posted to this thread, and the hook gets the path.
TEST(CellGrabs, ArrivingThumbnailTellsItsPath) {
    ValueFormatter formatter(SizeUnit::automatic, "en_US");
    FileIcons icons;
    QThreadPool pool;
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const std::string bytes = png.toStdString();
    Thumbnails thumbnails(
        [bytes](const FilePath&, double, double) { return ThumbnailBytes(bytes); }, &pool);
    QStandardItemModel model(1, 1);
    // A model made by its size has no item objects yet, so item(0, 0) gives null until one is set.
    model.item(0, 0) ? void() : model.setItem(0, 0, new QStandardItem);
    model.item(0, 0)->setData(QVariant::fromValue(RowArtwork{"/pics/a.png", "png", false, false}),
                              ArtworkRole);
    QTableView view;
    view.setModel(&model);
    view.resize(200, 100);
    auto* painters = new CellPainters(&view, formatter, icons, thumbnails);
    painters->apply({"artwork"});
    painters->setShowThumbnails(true);
    std::vector<std::string> arrived;
    painters->setThumbnailArrived([&](const std::string& path) { arrived.push_back(path); });
    view.show();
    view.grab();
    // The result needs two steps, the job on the pool and then the posted event on this thread, so
    // the loop alternates a wait of up to 5 ms with event handling. The deadline of 30 s only
    // bounds a failing run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (arrived.empty() && std::chrono::steady_clock::now() < deadline) {
        pool.waitForDone(5);
        QCoreApplication::processEvents();
    }
    // Exactly one entry: while the path is loading or cached, further paints start no second load.
    EXPECT_EQ(arrived, std::vector<std::string>{"/pics/a.png"});
    EXPECT_TRUE(thumbnails.isCached("/pics/a.png"));
    // Without a hook of its own the view repaints the row itself.
    painters->setThumbnailArrived({});
    painters->repaintRowsShowing("/pics/a.png");
}

// Painting asks for no picture while thumbnails are off, nor ever for a
// folder.
TEST(CellGrabs, ThumbnailsOnlyWhenShownAndOnlyForFiles) {
    ValueFormatter formatter(SizeUnit::automatic, "en_US");
    FileIcons icons;
    QThreadPool pool;
    // Counted on pool threads and read here, hence atomic.
    std::atomic<int> loads{0};
    Thumbnails thumbnails(
        [&loads](const FilePath&, double, double) {
            ++loads;
            return ThumbnailBytes();
        },
        &pool);
    QStandardItemModel model(2, 1);
    model.setData(model.index(0, 0),
                  QVariant::fromValue(RowArtwork{"/pics/a.png", "png", false, false}), ArtworkRole);
    model.setData(model.index(1, 0), QVariant::fromValue(RowArtwork{"/pics", "", true, false}),
                  ArtworkRole);
    QTableView view;
    view.setModel(&model);
    view.resize(200, 100);
    auto* painters = new CellPainters(&view, formatter, icons, thumbnails);
    painters->apply({"artwork"});
    view.show();
    view.grab();
    // A load started by mistake could still be queued or running, so the pool is drained before
    // the count is read.
    pool.waitForDone();
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(thumbnails.isPending("/pics/a.png"));

    painters->setShowThumbnails(true);
    view.grab();
    pool.waitForDone();
    // The pool is done once the job has run, but the failure is recorded by finish, which waits in
    // this thread's event queue. The folder's row was in the painted view too and must add no
    // load.
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(thumbnails.hasFailed("/pics/a.png"));
    EXPECT_FALSE(thumbnails.hasFailed("/pics"));
}

// The pixels of `rect` in `image` that stand out from `background` by a
// contrast of `enough` or more.
int pixelsStandingOut(const QImage& image, const QRect& rect, const QColor& background,
                      double enough) {
    // QRect's bottom and right are the last pixels inside it, hence the inclusive loops.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (testing::contrastRatio(image.pixelColor(x, y), background) >= enough) ++count;
    return count;
}

// A selected folder's and a selected page's icon, in the icon column and
// beside the name, stand out from the selection's accent in a light and a
// dark palette (and one whose accent is as light as a folder's blue), at
// both icon sizes and pixel ratios: at least the icon's side in pixels that
// stand out as the row's text does (3:1 at most), where a blue folder on a
// blue accent had almost none.
TEST(CellGrabs, ASelectedRowsIconsStayVisibleOnTheAccent) {
    ValueFormatter formatter(SizeUnit::automatic, "en_US");
    FileIcons icons;
    QThreadPool pool;
    Thumbnails thumbnails([](const FilePath&, double, double) { return ThumbnailBytes(); }, &pool);
    const std::vector<RowArtwork> artworks{{"/home/ada/Pictures", "", true, false},
                                           {"/home/ada/notes.txt", "txt", false, false},
                                           {"/home/ada/data.bin", "bin", false, false}};
    QStandardItemModel model(int(artworks.size()), 2);
    for (int r = 0; r < int(artworks.size()); ++r) {
        model.setData(model.index(r, 0), QVariant::fromValue(artworks[size_t(r)]), ArtworkRole);
        model.setData(model.index(r, 1), QString::fromStdString(artworks[size_t(r)].path));
        model.setData(model.index(r, 1), icons.fileIcon(artworks[size_t(r)]), Qt::DecorationRole);
    }
    QPalette accentDark = darkPalette();
    // An accent as light as a folder icon's blue, as some dark themes have.
    accentDark.setColor(QPalette::Highlight, QColor(0x62, 0xa0, 0xea));
    QDir().mkpath(QStringLiteral(KEL_GRAB_DIR));
    for (const auto& [tone, palette] :
         {std::pair{"light", QApplication::style()->standardPalette()},
          std::pair{"dark", darkPalette()}, std::pair{"dark-light-accent", accentDark}})
        for (int rowHeight : {22, 34}) {
            QTableView view;
            view.setModel(&model);
            // visualRect counts from the viewport, but render draws from the view's own corner.
            // With both headers hidden only the view's frame lies between the two; a visible
            // header would shift every measured rectangle.
            view.verticalHeader()->hide();
            view.horizontalHeader()->hide();
            view.verticalHeader()->setDefaultSectionSize(rowHeight);
            view.setShowGrid(false);
            view.setSelectionBehavior(QAbstractItemView::SelectRows);
            view.setSelectionMode(QAbstractItemView::ExtendedSelection);
            view.setPalette(palette);
            auto* painters = new CellPainters(&view, formatter, icons, thumbnails);
            painters->apply({"artwork", "name"});
            view.setItemDelegateForColumn(1, painters->nameCell());
            view.setColumnWidth(0, rowHeight > 26 ? 36 : 26);
            view.setColumnWidth(1, 260);
            view.resize(320, 140);
            view.show();
            view.activateWindow();
            view.setFocus();
            view.selectAll();
            QCoreApplication::processEvents();
            // Icons are measured against the active highlight, the colour the view asks for above.
            // The threshold then follows the text: a text contrast of 2 asks the icon for 0.9 × 2
            // = 1.8, and from about 3.33 on it stays at 3.
            const QColor accent = palette.color(QPalette::Active, QPalette::Highlight);
            // As far as the row's own text stands out, at most 3:1.
            const double enough = std::min(
                3.0, 0.9 * testing::contrastRatio(
                               palette.color(QPalette::Active, QPalette::HighlightedText), accent));
            for (qreal ratio : {1.0, 2.0}) {
                QPixmap target(QSize(320, 140) * ratio);
                target.setDevicePixelRatio(ratio);
                target.fill(Qt::transparent);
                view.render(&target);
                const QImage image = target.toImage();
                const QString file = QStringLiteral("%1/table-selected-icons-%2-row%3-x%4.png")
                                         .arg(KEL_GRAB_DIR)
                                         .arg(tone)
                                         .arg(rowHeight)
                                         .arg(int(ratio));
                EXPECT_TRUE(target.save(file)) << file.toStdString();
                for (int r = 0; r < int(artworks.size()); ++r) {
                    const std::string where = std::string(tone) + " row " + std::to_string(r) +
                                              " height " + std::to_string(rowHeight) + " x" +
                                              std::to_string(int(ratio));
                    const QRect iconCell = view.visualRect(model.index(r, 0));
                    const QRectF icon = IconCell::imageRect(QRectF(iconCell));
                    const QRectF name =
                        NameCell::frames(cellFrame(view.visualRect(model.index(r, 1))), 0).icon;
                    for (const auto& [which, frame] :
                         {std::pair{"icon column", icon}, std::pair{"name", name}}) {
                        // The frame is turned from units into device pixels and widened by one
                        // unit on each side: (5, 3, 16, 16) at ratio 2 becomes (10, 6, 32, 32) and
                        // then (8, 4, 36, 36). The margin takes in icon pixels that lie slightly
                        // off, as by the view's own frame.
                        const QRect pixels =
                            QRectF(frame.topLeft() * ratio, frame.size() * ratio)
                                .toAlignedRect()
                                .adjusted(-int(ratio), -int(ratio), int(ratio), int(ratio));
                        // For a 16 unit icon at ratio 2 this asks for 32 pixels out of the widened
                        // square's 36 × 36 = 1296, so a thin outline is enough and a filled shape
                        // is not required.
                        EXPECT_GE(pixelsStandingOut(image, pixels, accent, enough),
                                  int(frame.width() * ratio))
                            << where << " " << which;
                    }
                }
            }
        }
    pool.waitForDone();
}

}  // namespace
}  // namespace kel
