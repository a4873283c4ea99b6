/*
 * Drives a shown IntroView with clicks, keys and direct page changes, and checks the resulting
 * page, controls, focus behaviour and slide positions. Tests that depend on animation install a
 * hand-stepped clock through DrivenTime, declared before the fixture so that it outlives the
 * view's animations. Other tests save pictures of the pages for viewing, checking that the files
 * can be written but not comparing them with a reference. The last ones check the painted title
 * bar's pixels and the end states of the pictures under reduced motion.
 */
#include "app/onboarding/widgets/IntroView.h"

#include <gtest/gtest.h>

#include <QAnimationDriver>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "app/onboarding/IntroNotifier.h"
#include "app/onboarding/IntroPage.h"
#include "app/onboarding/widgets/IntroButton.h"
#include "app/onboarding/widgets/IntroPageDots.h"
#include "app/onboarding/widgets/IntroPictures.h"

namespace kel {
namespace {

// Qt's animation time, set by the test: every timeline of the tour reads
// it, so a grab at a chosen instant is the same on every machine.
class SteppedAnimationDriver : public QAnimationDriver {
  public:
    qint64 elapsed() const override { return now_; }
    void advanceBy(int ms) {
        // In frames of 16 ms, as the real timer would.
        for (int step = 0; step < ms; step += 16) {
            // The last step takes the remainder: 40 ms runs as 16, 16 and 8. The time moves before
            // advance(), so the animations read the new value.
            now_ += std::min(16, ms - step);
            advance();
        }
    }

  private:
    qint64 now_ = 0;
};

// Replaces Qt's animation clock for as long as the object lives; the destructor gives the default
// one back, so later tests run in real time again.
class DrivenTime {
  public:
    DrivenTime() { driver_.install(); }
    ~DrivenTime() { driver_.uninstall(); }
    // Animations started since the last frame join Qt's timer on a later
    // turn of the event loop: each frame lets them in first.
    void advanceBy(double seconds) {
        // Hands over at most one frame per turn, so events are handled between frames: 0.05 s
        // becomes 16, 16, 16 and 2 ms.
        for (int ms = int(seconds * 1000); ms > 0; ms -= 16) {
            QApplication::processEvents();
            driver_.advanceBy(std::min(16, ms));
        }
        QApplication::processEvents();
    }

  private:
    SteppedAnimationDriver driver_;
};

// The member order matters: the view keeps a reference to motion and its callback writes to
// closes, so both are constructed before the view and destroyed after it.
struct TourFixture {
    explicit TourFixture(bool reduceMotion)
        : motion(reduceMotion),
          view([this] { ++closes; }, QIcon(":/kelvane/icons/folder-fill.svg"), motion) {
        view.show();
        QApplication::processEvents();
    }
    FixedMotionSetting motion;
    int closes = 0;
    IntroView view;
};

// Sends the key where a real one would go: to the focused widget first, and from there up through
// its parents while it is ignored. The view gets it directly if nothing has the focus.
void press(QWidget& view, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &view,
                            &down);
    QApplication::processEvents();
}

QString grabPath(const QString& name) {
    QDir().mkpath(KEL_GRAB_DIR);
    // The directory macro has to be a string literal, because it is joined to the file name
    // pattern at compile time.
    return QStringLiteral(KEL_GRAB_DIR "/%1.png").arg(name);
}

// The widget painted at `ratio` device pixels per point.
QImage render(QWidget& widget, double ratio) {
    // The image is sized in device pixels, so 920 × 600 at ratio 2 gives 1840 × 1200. Setting the
    // ratio before rendering lets the widget still paint in points.
    QImage picture(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    widget.render(&picture);
    return picture;
}

QPalette schemePalette(bool dark) {
    // Starts from the application's palette, so roles not set below keep their usual colours.
    QPalette palette = QApplication::palette();
    const QColor window = dark ? QColor(30, 30, 32) : QColor(239, 239, 239);
    const QColor text = dark ? QColor(235, 235, 235) : QColor(20, 20, 20);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Base, dark ? QColor(40, 40, 42) : Qt::white);
    palette.setColor(QPalette::Button, dark ? QColor(60, 60, 62) : QColor(230, 230, 230));
    return palette;
}

TEST(IntroView, DotsGoBothWaysAndTheCurrentDotDoesNothing) {
    TourFixture tour(false);
    tour.view.tour().go(1);
    // Created after the jump to page 1, so that change is not counted.
    QSignalSpy changes(&tour.view.tour(), &IntroTour::pageChanged);
    struct Case {
        int dot;
        int page;
        bool forward;
        int changes;
    };
    // The change counts add up over the cases. From page 1, dot 5 goes forward and dot 2 back; the
    // second click on dot 2 leaves page, direction and count as they were, and dot 3 goes forward
    // again.
    const Case cases[] = {{5, 5, true, 1}, {2, 2, false, 2}, {2, 2, false, 2}, {3, 3, true, 3}};
    for (const Case& c : cases) {
        QTest::mouseClick(tour.view.dots()->dot(c.dot), Qt::LeftButton);
        EXPECT_EQ(tour.view.tour().page(), c.page) << c.dot;
        EXPECT_EQ(tour.view.tour().forward(), c.forward) << c.dot;
        EXPECT_EQ(changes.count(), c.changes) << c.dot;
        EXPECT_TRUE(tour.view.dots()->dot(c.page)->isCurrent());
        // Pages count from 0 but their spoken names from 1: the dot of page 5 reads "Page 6".
        EXPECT_EQ(tour.view.dots()->dot(c.page)->accessibleName().toStdString(),
                  "Page " + std::to_string(c.page + 1));
    }
}

TEST(IntroView, ControlsFollowThePage) {
    TourFixture tour(true);
    for (int page = 0; page < IntroPage::count(); ++page) {
        tour.view.tour().go(page);
        QApplication::processEvents();
        // "Next" is missing at both ends, pages 0 and 7, while "Skip Tour" is missing just on page
        // 7.
        EXPECT_EQ(tour.view.nextButton()->isVisible(), page > 0 && page < 7) << page;
        EXPECT_EQ(tour.view.skipButton()->isVisible(), page < 7) << page;
        EXPECT_EQ(tour.view.backButton()->isEnabled(), page > 0) << page;
        // "Back" keeps its slot on the hero page.
        EXPECT_EQ(tour.view.backButton()->geometry().left(), 32) << page;
    }
}

TEST(IntroView, ReturnActsOnceOnEveryPage) {
    TourFixture tour(true);
    // The notifier is shared by the whole process, so the spy counts the requests made from here
    // on.
    QSignalSpy asks(&IntroNotifier::shared(), &IntroNotifier::chooseFolder);
    // If a button and the view both acted on one press, the page would go up by 2 and the check
    // would fail at that page.
    for (int page = 0; page < 7; ++page) {
        ASSERT_EQ(tour.view.tour().page(), page);
        press(tour.view, Qt::Key_Return);
        EXPECT_EQ(tour.view.tour().page(), page + 1) << "Return on page " << page;
    }
    EXPECT_EQ(tour.closes, 0);
    // On the last page Return both closes the tour and asks for a folder, each once.
    press(tour.view, Qt::Key_Return);
    EXPECT_EQ(tour.closes, 1);
    EXPECT_EQ(asks.count(), 1);
}

TEST(IntroView, ReturnOnAFocusedButtonStillActsOnce) {
    TourFixture tour(true);
    tour.view.tour().go(3);
    QApplication::processEvents();
    // With the focus on "Next", the button sees Return before the view does. Handling it in both
    // places would end on page 5 instead of 4.
    tour.view.nextButton()->setFocus();
    press(tour.view, Qt::Key_Return);
    EXPECT_EQ(tour.view.tour().page(), 4);
}

TEST(IntroView, ArrowsStopAtTheEndsAndEscapeCloses) {
    TourFixture tour(true);
    QSignalSpy asks(&IntroNotifier::shared(), &IntroNotifier::chooseFolder);
    // Left on the first page has to leave the tour where it is.
    press(tour.view, Qt::Key_Left);
    EXPECT_EQ(tour.view.tour().page(), 0);
    // Seven presses lead from page 0 to page 7, and the one after them must change nothing.
    for (int i = 0; i < 7; ++i) press(tour.view, Qt::Key_Right);
    EXPECT_EQ(tour.view.tour().page(), 7);
    press(tour.view, Qt::Key_Right);
    EXPECT_EQ(tour.view.tour().page(), 7);
    press(tour.view, Qt::Key_Escape);
    EXPECT_EQ(tour.closes, 1);
    // Escape closes without the folder request that Return makes on the last page.
    EXPECT_EQ(asks.count(), 0);
}

TEST(IntroView, APageChangeSlidesFromTheSideAheadAndFadesWithReducedMotion) {
    DrivenTime time;
    for (const bool reduce : {false, true}) {
        TourFixture tour(reduce);
        tour.view.tour().go(3);
        // Two seconds let the first change run out, so the next one starts from a page at rest.
        time.advanceBy(2);
        tour.view.tour().go(4);
        // 50 ms in, the slide is still running: going forward, the new page is right of its place
        // and the old one has moved left.
        time.advanceBy(0.05);
        ASSERT_NE(tour.view.currentPage(), nullptr);
        if (reduce) {
            EXPECT_EQ(tour.view.currentPage()->x(), 0);
        } else {
            EXPECT_GT(tour.view.currentPage()->x(), 0);
            ASSERT_NE(tour.view.leavingPage(), nullptr);
            EXPECT_LT(tour.view.leavingPage()->x(), 0);
        }
        // Interrupts the running change and turns back, so the new page has to come from the left.
        tour.view.tour().go(2);
        time.advanceBy(0.05);
        if (!reduce) EXPECT_LT(tour.view.currentPage()->x(), 0);
        time.advanceBy(2);
        EXPECT_EQ(tour.view.currentPage()->x(), 0);
        // When the clock finishes, the view lets go of the page that left, so none is reported any
        // more.
        EXPECT_EQ(tour.view.leavingPage(), nullptr);
    }
}

TEST(IntroView, GrabsOfEveryPageAtItsEndState) {
    DrivenTime time;
    for (const bool dark : {false, true}) {
        TourFixture tour(false);
        tour.view.setPalette(schemePalette(dark));
        for (int page = 0; page < IntroPage::count(); ++page) {
            tour.view.tour().go(page);
            // Gives the page change, the entrance and the picture eight seconds to settle before
            // the grab.
            time.advanceBy(8);
            // Ratio and scheme are part of the file name, so the grabs of one page do not
            // overwrite each other.
            for (const double ratio : {1.0, 2.0}) {
                const QImage picture = render(tour.view, ratio);
                EXPECT_TRUE(picture.save(grabPath(QStringLiteral("intro-page%1-%2-%3x")
                                                      .arg(page)
                                                      .arg(dark ? "dark" : "light")
                                                      .arg(int(ratio)))));
            }
        }
    }
}

TEST(IntroView, GrabsOfTheScanAndExportPicturesOneSecondIn) {
    DrivenTime time;
    for (const int page : {1, 6}) {
        // A new tour for each page, so each picture's time counts from its own page change and the
        // grab catches it partway.
        TourFixture tour(false);
        tour.view.tour().go(page);
        time.advanceBy(1.0);
        EXPECT_TRUE(
            render(tour.view, 1).save(grabPath(QStringLiteral("intro-page%1-1s-in").arg(page))));
    }
}

// The pictures' title bars are this desktop's: grey window buttons at the
// right end (minimise, maximise, close), the title in the middle, and no
// coloured dots at the left.
TEST(IntroPictures, TheTitleBarHasTheDesktopsButtonsAtTheRight) {
    const QSize size(400, int(miniWindowChromeHeight()));
    QImage bar(size, QImage::Format_ARGB32_Premultiplied);
    bar.fill(QColor(30, 30, 32));
    {
        // The painter has to end before the image is saved and read, hence the inner block.
        QPainter painter(&bar);
        paintMiniWindowChrome(painter, QRectF(QPointF(0, 0), QSizeF(size)), QStringLiteral("Tree"));
    }
    bar.save(grabPath(QStringLiteral("intro-title-bar")));
    // Pixels that still have the fill colour count as unpainted.
    const QRgb background = QColor(30, 30, 32).rgb();
    int leftInk = 0, rightInk = 0, middleInk = 0;
    for (int y = 0; y < bar.height(); ++y)
        for (int x = 0; x < bar.width(); ++x) {
            const QColor pixel = bar.pixelColor(x, y);
            // Checked before the background is skipped, which is fine because the fill itself has
            // a saturation of only about 16.
            EXPECT_LT(pixel.hsvSaturation(), 40) << x << "," << y;
            if (pixel.rgb() == background) continue;
            // Splits the 400 wide bar into 0 to 99, 100 to 329 and 330 to 399: empty left end,
            // title and buttons.
            if (x < 100)
                ++leftInk;
            else if (x >= 330)
                ++rightInk;
            else
                ++middleInk;
        }
    EXPECT_EQ(leftInk, 0);
    // Lower bounds rather than exact counts, since fonts and edge smoothing change how many pixels
    // are touched.
    EXPECT_GT(rightInk, 60);
    EXPECT_GT(middleInk, 20);
}

// With reduced motion each picture shows its end state at once.
TEST(IntroPictures, ReducedMotionShowsTheEndStateAtOnce) {
    // Builds a picture with reduced motion, sized and shown without advancing any clock. The
    // returned pointer owns the widget, so the picture found inside it is valid until the block
    // ends.
    auto inCard = [](IntroPage::Illustration illustration) {
        auto* content = makeIntroPicture(illustration, true);
        content->resize(440, 370);
        content->show();
        QApplication::processEvents();
        return std::unique_ptr<QWidget>(content);
    };
    {
        auto content = inCard(IntroPage::Illustration::scan);
        auto* scan = qobject_cast<ScanIllustration*>(introPictureIn(content.get()));
        // The cast gives null for another kind of picture, and the assertion then stops the test
        // before the pointer is used.
        ASSERT_NE(scan, nullptr);
        const ScanTimeline::Frame frame = scan->frame();
        // The count rolls between two numbers, so the end state is read from the one it rolls to.
        EXPECT_EQ(frame.count.to, ScanTimeline::kFinalCount);
        EXPECT_EQ(frame.done, 1);
        for (double row : frame.rows) EXPECT_EQ(row, 1);
    }
    {
        auto content = inCard(IntroPage::Illustration::export_);
        auto* exporter = qobject_cast<ExportIllustration*>(introPictureIn(content.get()));
        ASSERT_NE(exporter, nullptr);
        const ExportTimeline::Frame frame = exporter->frame();
        // The whole command is typed out and the caret is gone.
        EXPECT_EQ(frame.typed, int(ExportTimeline::command().size()));
        EXPECT_FALSE(frame.caret);
        for (double tile : frame.tiles) EXPECT_EQ(tile, 1);
    }
    {
        auto content = inCard(IntroPage::Illustration::history);
        auto* history = qobject_cast<HistoryIllustration*>(introPictureIn(content.get()));
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(history->frame().connector, 1);
        for (double row : history->frame().rows) EXPECT_EQ(row, 1);
    }
    {
        auto content = inCard(IntroPage::Illustration::duplicates);
        auto* duplicates = qobject_cast<DuplicatesIllustration*>(introPictureIn(content.get()));
        ASSERT_NE(duplicates, nullptr);
        EXPECT_EQ(duplicates->frame().summary, 1);
    }
}

}  // namespace
}  // namespace kel
