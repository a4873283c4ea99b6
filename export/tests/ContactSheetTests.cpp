/*
 * Renders contact sheets onto a canvas that records its calls, then compares the recorded pages,
 * texts and pictures with the expected layout. A helper wires a renderer to a fake picture
 * provider and to a canvas maker whose canvases forward to one shared recorder, which stays
 * readable after the renderer has dropped its own. Tests of paging, batching, cancelling and
 * failing sources need nothing else. The last ones write real PDF bytes, need the media module,
 * and are skipped when it can't be loaded.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "export/ExportError.h"
#include "export/contact/ContactSheetRenderer.h"
#include "export/tests/ExportTestRecords.h"
#include "metadata/MediaModule.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

// Records what is drawn; every character is 5 points wide.
class RecordingCanvas : public ContactSheetCanvas {
  public:
    // The text is kept as it was passed for drawing, so any cut to fit has already been made. The
    // baseline counts in points up from the bottom of the page.
    struct Text {
        std::string text;
        ContactSheetText style;
        double x, baseline;
    };
    // The pixel size belongs to the encoded picture, while x, y, w and h are its place on the page
    // in points, with y at the lower edge.
    struct Image {
        int pixelsW, pixelsH;
        double x, y, w, h;
    };
    // Cells are counted by their grey squares and pictures by their draw calls, so a cell without
    // a picture shows up as a difference between the two.
    struct Page {
        int cells = 0;
        std::vector<Text> texts;
        std::vector<Image> images;
    };

    // Fills, pictures and texts go to the last page in the list, so a page must be begun before
    // anything is drawn.
    void beginPage() override { pages.emplace_back(); }
    void endPage() override { ++ended; }
    void finish() override { finished = true; }
    bool ok() const override { return true; }
    void fill(double, double, double, double, double grey) override {
        // The comparison is exact: a square filled in any other shade is not counted as a cell.
        if (grey == ContactSheetRenderer::kCellGrey) ++pages.back().cells;
    }
    // Bytes that don't decode give no size. The drawing test relies on this to have a cell whose
    // thumbnail exists but can't be drawn.
    std::optional<ContactSheetPictureSize> pictureSize(std::string_view encoded) override {
        const QImage image = decoded(encoded);
        if (image.isNull()) return std::nullopt;
        return ContactSheetPictureSize{image.width(), image.height()};
    }
    void drawPicture(std::string_view encoded, double x, double y, double w, double h) override {
        const QImage image = decoded(encoded);
        pages.back().images.push_back({image.width(), image.height(), x, y, w, h});
    }
    static QImage decoded(std::string_view encoded) {
        // The buffer reads from this copy without owning it, so the copy is declared first and
        // outlives it. A failed read gives a null image.
        QByteArray bytes(encoded.data(), qsizetype(encoded.size()));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return QImageReader(&buffer).read();
    }
    double textWidth(const std::string& text, ContactSheetText) override {
        double characters = 0;
        // UTF-8 continuation bytes (10xxxxxx) are skipped, so a character counts once however many
        // bytes it takes: "T…T" is five bytes but three characters, 15 points wide.
        for (unsigned char c : text)
            if ((c & 0xC0) != 0x80) ++characters;
        return 5 * characters;
    }
    void drawText(const std::string& text, ContactSheetText style, double x,
                  double baseline) override {
        pages.back().texts.push_back({text, style, x, baseline});
    }

    std::vector<Page> pages;
    int ended = 0;
    bool finished = false;
};

// A plain picture of exactly w by h pixels as JPEG bytes, so that a test can recognise it by its
// size after decoding.
std::string jpegOf(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Pictures for every path but those containing "missing".
std::shared_ptr<ThumbnailProvider> fakeProvider(std::function<void()> onRender = {}) {
    return ThumbnailProvider::make(256,
                                   [onRender](const FilePath& file, double w, double h, double,
                                              ThumbnailFormat) -> ThumbnailBytes {
                                       // The hook runs before the path is looked at, so it is
                                       // called for missing pictures too.
                                       if (onRender) onRender();
                                       if (file.text().find("missing") != std::string::npos)
                                           return std::nullopt;
                                       // Half the asked height makes the picture wide: a request
                                       // of 200 by 200 gives 200 by 100 pixels.
                                       return jpegOf(int(w), int(h) / 2);
                                   });
}

// Every fifth picture is a video (p4, p9 and so on), so page counts hold only if videos get cells
// like images. The text documents go before each picture: 40 pictures with 4 documents between
// make 200 records.
std::vector<FileRecord> pictures(size_t images, size_t documentsBetween = 0) {
    std::vector<FileRecord> records;
    for (size_t i = 0; i < images; ++i) {
        for (size_t d = 0; d < documentsBetween; ++d)
            records.push_back(testing::fileRecord(
                "/docs/d" + std::to_string(i) + "-" + std::to_string(d) + ".txt", 10,
                FileKind::text));
        records.push_back(testing::fileRecord("/photos/p" + std::to_string(i) + ".jpg", 1000,
                                              i % 5 == 4 ? FileKind::video : FileKind::image));
    }
    return records;
}

// The canvas is null until recordingRenderer sets it, and a further call with the same object
// replaces it.
struct Drawn {
    std::shared_ptr<RecordingCanvas> canvas;
    std::vector<int> cellsPerPage() const {
        std::vector<int> cells;
        for (const auto& page : canvas->pages) cells.push_back(page.cells);
        return cells;
    }
};

// Builds a renderer titled "Trip" that draws into `drawn`. Without a provider it uses the fake
// one. Locale and zone are fixed so that captions don't depend on the machine.
ContactSheetRenderer recordingRenderer(Drawn& drawn, int64_t columns,
                                       std::shared_ptr<ThumbnailProvider> provider = nullptr) {
    ContactSheetRenderer renderer =
        ContactSheetRenderer::standard({"Trip", columns, SizeUnit::automatic});
    renderer.provider = provider ? provider : fakeProvider();
    renderer.locale = "en_US";
    renderer.timeZone = "UTC";
    drawn.canvas = std::make_shared<RecordingCanvas>();
    // The maker holds the shared pointer by value, so it still works when copied out of a renderer
    // that is gone, as the cancelling test does. Rendering twice with one maker adds pages to the
    // same recording.
    renderer.canvasMaker = [canvas = drawn.canvas](double, double, const ContactSheetTextStyles&,
                                                   PdfByteSink) {
        // A view of the shared canvas, so the test can read it afterwards.
        struct View : ContactSheetCanvas {
            std::shared_ptr<RecordingCanvas> c;
            void beginPage() override { c->beginPage(); }
            void endPage() override { c->endPage(); }
            void finish() override { c->finish(); }
            bool ok() const override { return true; }
            void fill(double x, double y, double w, double h, double g) override {
                c->fill(x, y, w, h, g);
            }
            std::optional<ContactSheetPictureSize> pictureSize(std::string_view e) override {
                return c->pictureSize(e);
            }
            void drawPicture(std::string_view e, double x, double y, double w, double h) override {
                c->drawPicture(e, x, y, w, h);
            }
            double textWidth(const std::string& t, ContactSheetText s) override {
                return c->textWidth(t, s);
            }
            void drawText(const std::string& t, ContactSheetText s, double x, double b) override {
                c->drawText(t, s, x, b);
            }
        };
        auto view = std::make_unique<View>();
        view->c = canvas;
        return std::unique_ptr<ContactSheetCanvas>(std::move(view));
    };
    return renderer;
}

// Columns are held between 3 and 6, and a page has as many rows as columns. A cell's side is what
// 12-point gaps leave of the 523.28-point content width: for 4 columns (523.28 - 3 × 12) / 4 =
// 121.82. The picture side is twice that, rounded to the nearest pixel: 243.64 gives 244, and
// 190.11 gives 190.
TEST(ContactSheetGeometry, ColumnsCellsAndPictureSizes) {
    struct Case {
        int64_t requested, columns, cells, pictureSide;
        double side;
    };
    const Case cases[] = {{1, 3, 9, 333, 166.43},  {2, 3, 9, 333, 166.43},  {3, 3, 9, 333, 166.43},
                          {4, 4, 16, 244, 121.82}, {5, 5, 25, 190, 95.056}, {6, 6, 36, 154, 77.213},
                          {7, 6, 36, 154, 77.213}, {9, 6, 36, 154, 77.213}};
    for (const Case& c : cases) {
        const ContactSheetRenderer renderer =
            ContactSheetRenderer::standard({"", c.requested, SizeUnit::automatic});
        EXPECT_EQ(renderer.columnCount(), c.columns) << c.requested;
        EXPECT_EQ(renderer.cellsPerPage(true), c.cells) << c.requested;
        EXPECT_EQ(renderer.cellsPerPage(false), c.cells) << c.requested;
        EXPECT_EQ(renderer.thumbnailSide(), c.pictureSide) << c.requested;
        EXPECT_NEAR(renderer.cellSide(), c.side, 0.005) << c.requested;
    }
}

// Only the last page may be partly filled: 17 pictures at 4 columns give 16 and 1. No pictures
// still give one page without cells. Requests outside the column range page by the limited count,
// so 2 columns hold 9 a page and 9 columns hold 36.
TEST(ContactSheetPages, ImagesFillPagesInOrder) {
    struct Case {
        size_t images;
        int64_t columns;
        std::vector<int> cells;
    };
    const Case cases[] = {{0, 4, {0}},     {16, 4, {16}},    {17, 4, {16, 1}}, {40, 4, {16, 16, 8}},
                          {10, 2, {9, 1}}, {40, 9, {36, 4}}, {50, 5, {25, 25}}};
    for (const Case& c : cases) {
        Drawn drawn;
        const ContactSheetRenderer renderer = recordingRenderer(drawn, c.columns);
        RecordArraySource source(pictures(c.images), 1000);
        renderer.render(source, [](std::string_view) { return true; });
        EXPECT_EQ(drawn.cellsPerPage(), c.cells) << c.images << " at " << c.columns;
        // Every page begun must also be ended, and the canvas finished after them.
        EXPECT_EQ(drawn.canvas->ended, int(c.cells.size()));
        EXPECT_TRUE(drawn.canvas->finished);
        // The page list is indexed next, so an empty one has to stop the test here.
        ASSERT_FALSE(drawn.canvas->pages.empty());
        EXPECT_EQ(drawn.canvas->pages[0].texts.at(0).text, "Trip");
        for (size_t p = 1; p < drawn.canvas->pages.size(); ++p)
            for (const auto& text : drawn.canvas->pages[p].texts)
                EXPECT_NE(text.style, ContactSheetText::title);
    }
}

// Page breaks must not depend on how the source cuts its batches. With four documents before each
// picture, no batch of three holds more than one, so a page of 16 is gathered over at least 16
// batches.
TEST(ContactSheetPages, SmallBatchesGiveThePagesOfOne) {
    Drawn whole, pieces;
    recordingRenderer(whole, 4).render(RecordArraySource(pictures(40), 1000),
                                       [](std::string_view) { return true; });
    // Batches of three, most of them documents only.
    recordingRenderer(pieces, 4).render(RecordArraySource(pictures(40, 4), 3),
                                        [](std::string_view) { return true; });
    EXPECT_EQ(whole.cellsPerPage(), (std::vector<int>{16, 16, 8}));
    EXPECT_EQ(pieces.cellsPerPage(), whole.cellsPerPage());
    // Sizes are asserted before the loops index both recordings side by side.
    ASSERT_EQ(pieces.canvas->pages.size(), whole.canvas->pages.size());
    for (size_t p = 0; p < whole.canvas->pages.size(); ++p) {
        ASSERT_EQ(pieces.canvas->pages[p].texts.size(), whole.canvas->pages[p].texts.size());
        for (size_t t = 0; t < whole.canvas->pages[p].texts.size(); ++t)
            EXPECT_EQ(pieces.canvas->pages[p].texts[t].text, whole.canvas->pages[p].texts[t].text);
    }
}

// With a limit of one page the renderer must stop asking the source once that page is full, though
// 100 pictures are waiting.
TEST(ContactSheetPages, PageLimitStopsPulling) {
    Drawn drawn;
    const ContactSheetRenderer renderer = recordingRenderer(drawn, 4);
    testing::FailingSource source(pictures(100), 10, 0);
    // Counts the pulls through a stream wrapper.
    struct Counting : ExportRecordSource {
        const ExportRecordSource& base;
        // Shared with the streams handed out, so their pulls can be read here after the renderer
        // has dropped them.
        mutable std::shared_ptr<std::atomic<int>> pulls = std::make_shared<std::atomic<int>>(0);
        explicit Counting(const ExportRecordSource& b) : base(b) {}
        int64_t count(const CancellationToken& t) const override { return base.count(t); }
        std::unique_ptr<ExportBatchStream> batches() const override {
            struct S : ExportBatchStream {
                std::unique_ptr<ExportBatchStream> inner;
                std::shared_ptr<std::atomic<int>> pulls;
                std::optional<ExportBatch> next(const CancellationToken& t) override {
                    // Counted before the call goes on, so a pull that finds the end or throws
                    // would count as well.
                    ++*pulls;
                    return inner->next(t);
                }
            };
            auto s = std::make_unique<S>();
            s->inner = base.batches();
            s->pulls = pulls;
            return s;
        }
    } counting(source);
    renderer.render(
        counting, [](std::string_view) { return true; }, 1);
    EXPECT_EQ(drawn.cellsPerPage(), (std::vector<int>{16}));
    EXPECT_EQ(counting.pulls->load(), 2);  // 20 records hold the first 16 images
}

// Documents get no cells, and a sheet without pictures is still a page with its title. Batches of
// 7 make the renderer go through several that give it nothing to draw.
TEST(ContactSheetPages, OnlyDocumentsGiveOneTitledPage) {
    Drawn drawn;
    std::vector<FileRecord> documents;
    for (int i = 0; i < 30; ++i)
        documents.push_back(
            testing::fileRecord("/d/" + std::to_string(i) + ".pdf", 5, FileKind::pdf));
    recordingRenderer(drawn, 4).render(RecordArraySource(documents, 7),
                                       [](std::string_view) { return true; });
    ASSERT_EQ(drawn.canvas->pages.size(), 1u);
    EXPECT_EQ(drawn.canvas->pages[0].cells, 0);
    ASSERT_EQ(drawn.canvas->pages[0].texts.size(), 1u);
    EXPECT_EQ(drawn.canvas->pages[0].texts[0].text, "Trip");
}

// A picture that can't be had keeps its place: the grey square and both captions are drawn, only
// the image is left out. The texts come in drawing order, the title first and then name and detail
// for each cell.
TEST(ContactSheetPages, MissingPictureLeavesGreyCellWithCaptions) {
    Drawn drawn;
    std::vector<FileRecord> records = pictures(2);
    // The path makes the fake provider return nothing. The name value is set as well because the
    // caption is taken from it.
    records[1].url = FilePath("/photos/missing.jpg");
    records[1].values.set(ColumnID::name, CellValue::text("missing.jpg"));
    recordingRenderer(drawn, 4).render(RecordArraySource(records, 1000),
                                       [](std::string_view) { return true; });
    const auto& page = drawn.canvas->pages.at(0);
    EXPECT_EQ(page.cells, 2);
    ASSERT_EQ(page.images.size(), 1u);
    std::vector<std::string> texts;
    for (const auto& t : page.texts) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Trip", "p0.jpg", "1 KB", "missing.jpg", "1 KB"}));
}

// Calls drawPage directly with ready thumbnails, without source or provider, to check exact
// places. Heights count up from the page bottom. With 4 columns the side is 121.82, so the first
// row's squares end at 841.89 - 36 - 40 - 121.82 = 644.07.
TEST(ContactSheetDrawing, TitlesPicturesAndCaptionsPlaced) {
    Drawn drawn;
    ContactSheetRenderer renderer = recordingRenderer(drawn, 4);
    std::map<int64_t, std::string> thumbnails;
    thumbnails[0] = jpegOf(400, 100);  // wide
    thumbnails[1] = jpegOf(1, 1);
    thumbnails[2] = "not a picture";  // its cell stays empty
    std::vector<FileRecord> records = pictures(3);
    // 64 characters are 320 points wide here, far over the 121.82 of the cell, so this name has to
    // be cut.
    records[1].values.set(ColumnID::name, CellValue::text(std::string(60, 'n') + ".jpg"));
    RecordingCanvas canvas;
    // 200 characters measure 1000 points against a content width of 523.28, so at most 104 can
    // stay.
    renderer.options.title = std::string(200, 'T');
    renderer.drawPage(canvas, records, thumbnails, true);
    const auto& page = canvas.pages.at(0);
    const double w = renderer.cellSide();
    // Title: cut in the middle to the content width, baseline 15 below the top margin.
    EXPECT_LE(canvas.textWidth(page.texts[0].text, ContactSheetText::title), 523.28);
    EXPECT_NE(page.texts[0].text.find("T\u2026T"), std::string::npos);
    EXPECT_DOUBLE_EQ(page.texts[0].baseline, 841.89 - 36 - 15);
    // Three squares but two images: the third thumbnail doesn't decode.
    ASSERT_EQ(page.images.size(), 2u);
    EXPECT_EQ(page.cells, 3);
    // The wide picture spans the cell and sits in its middle.
    const double cellBottom = 841.89 - 36 - 40 - w;
    // At 400 by 100 pixels the picture fills the width and a quarter of the height, centred. The 1
    // by 1 picture is enlarged to the full square.
    EXPECT_NEAR(page.images[0].w, w, 1e-9);
    EXPECT_NEAR(page.images[0].y + page.images[0].h / 2, cellBottom + w / 2, 1e-9);
    EXPECT_NEAR(page.images[1].w, w, 1e-9);
    EXPECT_NEAR(page.images[1].h, w, 1e-9);
    // Name 10 and detail 21 points below the square; the long name cut to the cell.
    EXPECT_DOUBLE_EQ(page.texts[1].baseline, cellBottom - 10);
    EXPECT_DOUBLE_EQ(page.texts[2].baseline, cellBottom - 21);
    // Texts 0 to 2 are the title and the first cell's two captions, so text 3 is the second cell's
    // name. Its x is one cell and one 12-point gap in from the margin.
    EXPECT_DOUBLE_EQ(page.texts[3].x, 36 + w + 12);
    EXPECT_LE(canvas.textWidth(page.texts[3].text, ContactSheetText::name), w);
    EXPECT_TRUE(page.texts[3].text.ends_with("n.jpg"));
    // An empty title reads "Contact Sheet".
    RecordingCanvas plain;
    renderer.options.title.clear();
    renderer.drawPage(plain, {}, {}, true);
    EXPECT_EQ(plain.pages.at(0).texts.at(0).text, "Contact Sheet");
}

// Cancelling while thumbnails are made must end in CancellationError, with no page drawn, the
// canvas still finished, and neither the target nor a temporary file left in the folder.
TEST(ContactSheetRender, CancelDuringPicturesWritesNoFile) {
    testing::TemporaryFolder folder;
    CancellationSource cancel;
    ContactSheetRenderer renderer =
        ContactSheetRenderer::standard({"Trip", 4, SizeUnit::automatic});
    // The hook holds a copy of the source, and cancelling through the copy must reach the token
    // taken from the original.
    renderer.provider = fakeProvider([cancel] { cancel.cancel(); });
    Drawn drawn;
    // Only the maker is taken over, so the provider that cancels stays in place.
    renderer.canvasMaker = recordingRenderer(drawn, 4).canvasMaker;
    const FilePath target = folder.file("Trip.pdf");
    EXPECT_THROW(
        writeContactSheetFile(renderer, RecordArraySource(pictures(20)), target, cancel.token()),
        CancellationError);
    EXPECT_TRUE(drawn.canvas->pages.empty());  // the page was never drawn
    EXPECT_TRUE(drawn.canvas->finished);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path().bytes()));
}

// The source's own exception type must come out of render, and the canvas must be finished on the
// way even though the sheet is incomplete.
TEST(ContactSheetRender, FailingSourceClosesAndRethrows) {
    Drawn drawn;
    const ContactSheetRenderer renderer = recordingRenderer(drawn, 4);
    EXPECT_THROW(renderer.render(testing::FailingSource(pictures(40), 10, 3),
                                 [](std::string_view) { return true; }),
                 std::runtime_error);
    EXPECT_TRUE(drawn.canvas->finished);
}

// Tries to load the module. Only its own load error means "not there"; any other exception goes
// through and fails the test.
bool haveMediaModule() {
    try {
        mediaModule();
        return true;
    } catch (const MediaModuleError&) {
        return false;
    }
}

// Goes the whole way from records to a file on disk and reads it back. The folder may hold the
// target alone afterwards, so a temporary file left behind fails the test.
TEST(ContactSheetRender, RealDocumentThroughTemporaryFile) {
    if (!haveMediaModule()) GTEST_SKIP() << "the media module is not built";
    testing::TemporaryFolder folder;
    ContactSheetRenderer renderer =
        ContactSheetRenderer::standard({"Trip", 5, SizeUnit::automatic});
    renderer.provider = fakeProvider();
    const FilePath target = folder.file("Trip.pdf");
    writeContactSheetFile(renderer, RecordArraySource(pictures(60)), target);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path().bytes()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Trip.pdf"});
    std::optional<PdfInfo> info = pdfInfoInPlace(target);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pageCount, 3);  // ⌈60 ÷ 25⌉
    // The text check is optional: without pdftotext the command returns non-zero and the block is
    // passed over. p0 and p59 are the first and last of the 60 pictures, so both ends of the
    // document are looked at.
    if (std::system("pdftotext -v >/dev/null 2>&1") == 0) {
        const std::string command = "pdftotext '" + target.bytes() + "' - 2>/dev/null";
        std::string text;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
            ::pclose(p);
        }
        EXPECT_NE(text.find("Trip"), std::string::npos);
        EXPECT_NE(text.find("p0.jpg"), std::string::npos);
        EXPECT_NE(text.find("p59.jpg"), std::string::npos);
    }

    // The preview's one page in memory.
    const std::string data = renderer.renderData(pictures(100), 1000, 1);
    std::optional<PdfInfo> first = mediaModule().pdfInfo(data);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pageCount, 1);
    // A picture of the page to look at.
    const QImage page = mediaModule().pdfFirstPage(data, 1190, 1684);
    ASSERT_FALSE(page.isNull());
    std::filesystem::create_directories(KEL_GRAB_DIR);
    page.save(QString::fromUtf8(KEL_GRAB_DIR "/contact-sheet-first-page.png"));
}

// See-through parts must come out white on the real page. The records are drawn twice, first on
// the recording canvas to learn where the pictures go and then as a PDF to look at the pixels. The
// places match only while both runs use the same records and column count.
TEST(ContactSheetRender, PicturesWithTransparencyAreLaidOnWhite) {
    if (!haveMediaModule()) GTEST_SKIP() << "the media module is not built";
    // Icons as files: a coloured ring and a symbolic (black) one on nothing,
    // their middles and corners see-through.
    testing::TemporaryFolder folder;
    const QColor colours[] = {QColor(0x35, 0x84, 0xe4), Qt::black};
    std::vector<FileRecord> records;
    for (int i = 0; i < 2; ++i) {
        QImage image(256, 256, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // A 50-wide pen on a radius of 85 covers radii 60 to 110. That leaves a clear middle and
        // keeps the ring inside the 128 pixels from centre to edge.
        painter.setPen(QPen(colours[i], 50));
        painter.drawEllipse(QPointF(128, 128), 85, 85);
        // Painting has to end before the image is saved.
        painter.end();
        const FilePath path = folder.file("icon" + std::to_string(i) + ".png");
        ASSERT_TRUE(image.save(QString::fromStdString(path.bytes())));
        records.push_back(testing::fileRecord(path.text(), 1000, FileKind::image));
        records.back().id = i;
    }
    // Where the pictures go on the page, in points from its bottom left.
    Drawn drawn;
    recordingRenderer(drawn, 2, ThumbnailProvider::shared()).renderData(records, 1000, 1);
    ASSERT_EQ(drawn.canvas->pages.at(0).images.size(), 2u);

    ContactSheetRenderer renderer =
        ContactSheetRenderer::standard({"Icons", 2, SizeUnit::automatic});
    const QImage page =
        mediaModule().pdfFirstPage(renderer.renderData(records, 1000, 1), 1190, 1684);
    ASSERT_FALSE(page.isNull());
    std::filesystem::create_directories(KEL_GRAB_DIR);
    page.save(QString::fromUtf8(KEL_GRAB_DIR "/contact-sheet-transparent.png"));
    // Pixels per point, taken from the width the page really came out at; 1190 would be about 2.
    const double scale = page.width() / 595.28;
    // Compares the summed difference of the three channels. 40 leaves room for small colour
    // shifts, while black against white differs by 765.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue()) <=
               40;
    };
    for (int i = 0; i < 2; ++i) {
        const auto& at = drawn.canvas->pages[0].images[size_t(i)];
        // Recorded places count up from the bottom of the page and image rows count down from the
        // top, so the height is turned over here.
        const QPointF middle((at.x + at.w / 2) * scale, (841.89 - at.y - at.h / 2) * scale);
        // 85/256 of the drawn height above the middle is the centre of the ring's stroke, whatever
        // size the picture is drawn at.
        const QPointF onRing = middle - QPointF(0, at.h * 85 / 256 * scale);
        const QColor seen = page.pixelColor(middle.toPoint());
        EXPECT_TRUE(near(seen, Qt::white)) << i << ": " << seen.name().toStdString();
        const QColor ring = page.pixelColor(onRing.toPoint());
        EXPECT_TRUE(near(ring, colours[i])) << i << ": " << ring.name().toStdString();
    }
}

// A sink that refuses its bytes must surface as an ExportError and not as a document that seems
// complete.
TEST(ContactSheetRender, FailedWriteIsRenderingFailure) {
    if (!haveMediaModule()) GTEST_SKIP() << "the media module is not built";
    ContactSheetRenderer renderer = ContactSheetRenderer::standard({"", 4, SizeUnit::automatic});
    renderer.provider = fakeProvider();
    EXPECT_THROW(
        renderer.render(RecordArraySource(pictures(3)), [](std::string_view) { return false; }),
        ExportError);
}

}  // namespace
}  // namespace kel
