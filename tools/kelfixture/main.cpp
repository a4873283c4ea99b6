// kelfixture photo PATH LATITUDE LONGITUDE: a 1600 × 1000 JPEG (a sun over
//     the sea) whose EXIF holds that position, each number stored as one
//     rational with six decimals (so it reads back as written).
// kelfixture video PATH: one second of MPEG-4 video, 320 × 240.
// kelfixture pdf PATH PAGES: a PDF of that many empty pages.
// Exit 0 when the file was written, 1 when it wasn't, 2 on wrong usage.
#include <cmath>
#include <cstdint>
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

// Little-endian TIFF pieces.
void put16(std::string& out, uint32_t v) {
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// An APP1 "Exif" segment holding IFD0 with only a GPS IFD pointer, and the
// GPS IFD with the two references and the two coordinates.
std::string gpsSegment(double latitude, double longitude) {
    constexpr uint32_t kScale = 1000000;
    std::string tiff = "II";
    put16(tiff, 42);
    put32(tiff, 8);
    // IFD0 at 8: one entry, then the next-IFD offset.
    const uint32_t gpsAt = 8 + 2 + 12 + 4;
    put16(tiff, 1);
    put16(tiff, 0x8825);
    put16(tiff, 4);  // LONG
    put32(tiff, 1);
    put32(tiff, gpsAt);
    put32(tiff, 0);
    // The GPS IFD: four entries; the rationals follow it.
    const uint32_t valuesAt = gpsAt + 2 + 4 * 12 + 4;
    auto ascii = [&tiff](uint16_t tag, char ref) {
        put16(tiff, tag);
        put16(tiff, 2);  // ASCII
        put32(tiff, 2);
        tiff += ref;
        tiff += '\0';
        tiff += '\0';
        tiff += '\0';
    };
    auto rationals = [&tiff](uint16_t tag, uint32_t at) {
        put16(tiff, tag);
        put16(tiff, 5);  // RATIONAL
        put32(tiff, 3);
        put32(tiff, at);
    };
    put16(tiff, 4);
    ascii(1, latitude < 0 ? 'S' : 'N');
    rationals(2, valuesAt);
    ascii(3, longitude < 0 ? 'W' : 'E');
    rationals(4, valuesAt + 24);
    put32(tiff, 0);
    for (double degrees : {std::fabs(latitude), std::fabs(longitude)}) {
        put32(tiff, uint32_t(std::llround(degrees * kScale)));
        put32(tiff, kScale);
        for (int unused = 0; unused < 2; ++unused) {
            put32(tiff, 0);
            put32(tiff, 1);
        }
    }
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    std::string segment = "\xff\xe1";
    segment += char(((body.size() + 2) >> 8) & 0xff);
    segment += char((body.size() + 2) & 0xff);
    return segment + body;
}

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
    std::string jpeg = buffer.data().toStdString();
    if (jpeg.size() < 2) return false;
    // Right after the start-of-image marker.
    jpeg.insert(2, gpsSegment(latitude, longitude));
    kel::testing::writeFile(kel::FilePath(path), jpeg);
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
