// kelfixture photo PATH LATITUDE LONGITUDE: a 1600 × 1000 JPEG (a sun over
//     the sea) whose EXIF holds that position, each number stored as one
//     rational with six decimals (so it reads back as written).
// kelfixture video PATH: one second of MPEG-4 video, 320 × 240.
// kelfixture pdf PATH PAGES: a PDF of that many empty pages.
// Exit 0 when the file was written, 1 when it wasn't, 2 on wrong usage.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>

#include "testing/Files.h"
#include "testing/MediaFiles.h"

namespace {

bool writePhoto(const std::string& path, double latitude, double longitude) {
    QImage picture(1600, 1000, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(250, 190, 120));
    painter.fillRect(0, 0, 1600, 600, sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 220, 90));
    painter.drawEllipse(QPoint(1050, 520), 170, 170);
    painter.fillRect(0, 600, 1600, 400, QColor(20, 60, 110));
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "jpeg").write(picture)) return false;
    kel::testing::writeFile(
        kel::FilePath(path),
        kel::testing::withExifGps(buffer.data().toStdString(), latitude, longitude));
    return true;
}

int usage() {
    std::fprintf(stderr,
                 "usage: kelfixture photo PATH LATITUDE LONGITUDE | video PATH | pdf PATH PAGES\n");
    return 2;
}

int run(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string kind = argv[1], path = argv[2];
    if (kind == "photo" && argc == 5) {
        // Read before Qt sets the locale.
        const double latitude = std::strtod(argv[3], nullptr);
        const double longitude = std::strtod(argv[4], nullptr);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return writePhoto(path, latitude, longitude) ? 0 : 1;
    }
    if (kind == "video" && argc == 3)
        return kel::testing::encodeMedia(kel::FilePath(path), "mp4", false, 320, 240) ? 0 : 1;
    if (kind == "pdf" && argc == 4) {
        kel::testing::writeFile(kel::FilePath(path), kel::testing::makePdf(std::atoi(argv[3])));
        return 0;
    }
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kelfixture: %s\n", error.what());
        return 1;
    }
}
