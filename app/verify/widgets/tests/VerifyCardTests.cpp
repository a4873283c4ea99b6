// The step cards and the status legend as the setup of the Verify Files
// window shows them: a row of the two cards with the arrow between them
// and the legend below, in a column as wide as the window allows (at most
// 720 wide, 24 inset). What a drop hands over, what the cards tell
// assistive technology, and grabs of every state at the first and the
// minimum window widths, light and dark, into the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/verify/VerifyTexts.h"
#include "app/verify/tests/support/DropItems.h"
#include "app/verify/widgets/StatusLegend.h"
#include "app/verify/widgets/VerifyCard.h"
#include "app/verify/widgets/VerifyStatusColor.h"
#include "app/verify/widgets/VerifyStyle.h"
#include "app/window/widgets/tests/support/DarkPalette.h"
#include "app/window/widgets/tests/support/DropEvents.h"
#include "testing/qt/FontSizes.h"

namespace kel {
namespace {

using testing::dragAndDrop;
using testing::uriList;

// The setup's cards row and legend in a window-wide page.
struct SetupPage {
    std::unique_ptr<QWidget> page = std::make_unique<QWidget>();
    VerifyCard* checksums = nullptr;
    VerifyCard* folder = nullptr;
    StatusLegend* legend = nullptr;

    SetupPage() {
        page->setAutoFillBackground(true);
        auto* column = new QVBoxLayout(page.get());
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(22);
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        checksums = new VerifyCard(1, "Checksums", CardAccepts::file);
        checksums->setAction(new QPushButton("Choose\u2026"));
        folder = new VerifyCard(2, "Folder", CardAccepts::folder);
        folder->setAction(new QPushButton("Choose\u2026"));
        auto* arrow = new QLabel(QStringLiteral("\u2192"));
        arrow->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(checksums, 1);
        row->addWidget(arrow);
        row->addWidget(folder, 1);
        legend = new StatusLegend;
        auto* rowBox = new QWidget;
        rowBox->setLayout(row);
        rowBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // At most 720 wide, centred when the page is wider.
        rowBox->setMaximumWidth(720);
        legend->setMaximumWidth(720);
        column->addWidget(rowBox, 0, Qt::AlignHCenter);
        column->addStretch();
        column->addWidget(legend, 0, Qt::AlignHCenter);
        empty();
    }
    void empty() {
        checksums->setContent({"doc.text", std::nullopt, std::nullopt, kChecksumsPlaceholder});
        folder->setContent({"folder", std::nullopt, std::nullopt, kFolderPlaceholder});
    }
    void chosen() {
        checksums->setContent({"list.bullet.rectangle", "Photos",
                               "1,204 files, SHA-256, scanned Today at 10:42",
                               kChecksumsPlaceholder});
        folder->setContent({"folder", "Photos", "~/Pictures", kFolderPlaceholder});
    }
    void longName() {
        checksums->setContent({"doc.text",
                               "Family photos from the summer holidays in the mountains, all "
                               "cameras.sha256",
                               "48,211 files, MD5, SHA-256, from an export, 2 lines skipped",
                               kChecksumsPlaceholder});
        folder->setContent({"folder", "Family photos from the summer holidays in the mountains",
                            "/media/backup-disk-2024/Archive/Pictures/Family/Summer holidays",
                            kFolderPlaceholder});
    }
    void grab(const std::string& name, int width) {
        page->resize(width, 520);
        page->show();
        QApplication::processEvents();
        const QString dir = QStringLiteral(KEL_GRAB_DIR);
        QDir().mkpath(dir);
        const QString file = QStringLiteral("%1/verify-cards-%2-%3.png")
                                 .arg(dir)
                                 .arg(QString::fromStdString(name))
                                 .arg(width);
        EXPECT_TRUE(page->grab().save(file)) << file.toStdString();
    }
};

// Hovers a drag of URLs over `card` without dropping it, and takes it away.
void hover(VerifyCard* card) {
    EXPECT_TRUE(dragAndDrop(card, uriList({"file:///tmp"}), false).first);
    EXPECT_TRUE(card->isTargeted());
}
void leave(VerifyCard* card) {
    QDragLeaveEvent event;
    QApplication::sendEvent(card, &event);
    EXPECT_FALSE(card->isTargeted());
}

TEST(VerifyCard, GrabsOfEveryState) {
    for (bool dark : {false, true}) {
        SetupPage setup;
        if (dark) setup.page->setPalette(testing::darkTestPalette());
        const std::string theme = dark ? "dark" : "light";
        for (int width : {860, 680}) {
            setup.empty();
            setup.grab("empty-" + theme, width);
            setup.chosen();
            setup.grab("chosen-" + theme, width);
            // One drag at a time: an empty card, then a chosen one.
            setup.empty();
            hover(setup.checksums);
            setup.grab("targeted-empty-" + theme, width);
            leave(setup.checksums);
            setup.chosen();
            hover(setup.folder);
            setup.grab("targeted-chosen-" + theme, width);
            leave(setup.folder);
            setup.longName();
            setup.grab("long-name-" + theme, width);
        }
    }
}

TEST(VerifyCard, ChosenTargetedAndAccessibility) {
    SetupPage setup;
    setup.page->resize(860, 520);
    EXPECT_EQ(setup.checksums->accessibleName(), "Step 1, Checksums");
    EXPECT_EQ(setup.folder->accessibleName(), "Step 2, Folder");
    EXPECT_FALSE(setup.checksums->isChosen());
    EXPECT_EQ(setup.checksums->accessibleDescription(), "");
    // A detail alone doesn't make a card chosen.
    setup.checksums->setContent({"doc.text", std::nullopt, "12 files", kChecksumsPlaceholder});
    EXPECT_FALSE(setup.checksums->isChosen());
    setup.chosen();
    EXPECT_TRUE(setup.checksums->isChosen());
    EXPECT_EQ(setup.checksums->accessibleDescription(), "Chosen");
    hover(setup.folder);
    leave(setup.folder);
    // A drag of plain text is no target.
    QMimeData text;
    text.setText("hello");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(setup.folder, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(setup.folder->isTargeted());
    // A placeholder is never cut: the card grows to hold it.
    const int tall = setup.folder->heightForWidth(220);
    EXPECT_GE(tall, VerifyCard::kMinimumHeight);
    EXPECT_GE(setup.folder->heightForWidth(120), tall);
}

TEST(VerifyCard, DropsHandOverWhatTheCardTakes) {
    const testing::DropItems items;
    auto url = &testing::DropItems::url;
    SetupPage setup;
    std::vector<FilePath> toChecksums, toFolder;
    setup.checksums->setDropped([&](const FilePath& p) { toChecksums.push_back(p); });
    setup.folder->setDropped([&](const FilePath& p) { toFolder.push_back(p); });

    EXPECT_FALSE(dragAndDrop(setup.checksums, uriList({url(items.plain), url(items.sums)})).second);
    EXPECT_TRUE(
        dragAndDrop(setup.checksums, uriList({"https://example.com/a", url(items.sums)})).second);
    EXPECT_TRUE(dragAndDrop(setup.checksums, uriList({url(items.bag)})).second);
    EXPECT_FALSE(dragAndDrop(setup.folder, uriList({url(items.sums)})).second);
    EXPECT_TRUE(dragAndDrop(setup.folder, uriList({url(items.plain)})).second);
    EXPECT_EQ(toChecksums, (std::vector<FilePath>{items.sums, items.bag}));
    EXPECT_EQ(toFolder, (std::vector<FilePath>{items.plain}));
    EXPECT_FALSE(setup.checksums->isTargeted());
    EXPECT_FALSE(setup.folder->isTargeted());
}

TEST(StatusLegend, FourEntriesThatFitNarrowWindows) {
    StatusLegend legend;
    EXPECT_EQ(legend.accessibleDescription(),
              "OK: Same checksum as saved. Changed: Its contents changed, or went bad, since the "
              "checksum was saved. Missing: Has a checksum, but isn\u2019t in the folder. New: In "
              "the folder, with no checksum saved.");
    // Where the names fit on a line, a description takes the lines it needs
    // and is never cut ("since the che…"): at 480 pixels "Changed" takes
    // three.
    const int nameLine =
        QFontMetrics(verifyFont(legend.font(), VerifyTextStyle::calloutSemibold)).lineSpacing();
    const int captionLine =
        QFontMetrics(verifyFont(legend.font(), VerifyTextStyle::caption)).lineSpacing();
    const int tallest = 2 * StatusLegend::kInset + nameLine + 2 * captionLine;
    EXPECT_GT(legend.heightForWidth(480), tallest);
    EXPECT_LT(legend.heightForWidth(2400), tallest);  // every description on one line
    // Names are never cut: a very narrow strip grows instead.
    EXPECT_GT(legend.heightForWidth(200), tallest);
}

// Centred at its maximum width in a wider page, the legend stands as tall
// as its entries need at that width, with the desktop's and a 12-point font
// (the page's layout asks with its own width, and with a larger font the
// "Changed" entry ran past the strip's bottom).
TEST(StatusLegend, CentredInAWiderPageItHoldsItsEntries) {
    for (double points : testing::fontSizesToCheck()) {
        SCOPED_TRACE(points);
        testing::ApplicationFontSize fontSize(points);
        SetupPage setup;
        setup.page->resize(860, 690);
        setup.page->show();
        QApplication::processEvents();
        ASSERT_EQ(setup.legend->width(), 720);
        EXPECT_GE(setup.legend->height(), setup.legend->heightForWidth(720));
        EXPECT_EQ(setup.legend->heightForWidth(860), setup.legend->heightForWidth(720));
    }
}

TEST(VerifyStatusColor, LighterOnDarkPalettes) {
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    for (VerifyResult::Status status : VerifyResult::allStatuses) {
        const QColor onLight = verifyStatusColor(status, light);
        const QColor onDark = verifyStatusColor(status, testing::darkTestPalette());
        EXPECT_GT(onDark.lightness(), onLight.lightness()) << int(status);
    }
    EXPECT_GT(verifyStatusColor(VerifyResult::Status::ok, light).green(),
              verifyStatusColor(VerifyResult::Status::ok, light).red());
    EXPECT_GT(verifyStatusColor(VerifyResult::Status::newFile, light).blue(),
              verifyStatusColor(VerifyResult::Status::newFile, light).red());
}

}  // namespace
}  // namespace kel
