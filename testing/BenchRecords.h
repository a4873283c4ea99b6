// Helpers shared by the store benchmarks: a scratch folder and records as a
// scan of a photo and document folder produces them.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/FileRecord.h"
#include "testing/TemporaryFolder.h"

namespace kel::bench {

// A scratch folder of a benchmark.
class BenchFolder : public testing::TemporaryFolder {
  public:
    BenchFolder() : TemporaryFolder("kelbench") {}
};

// Records as a scan of a photo and document folder produces them: 40 files
// per folder, three levels of folders, names, paths, sizes, dates, kinds and
// a share of image, audio and checksum columns. The first `wideFolderRows`
// records lie all in one folder, "Inbox" at the root, as a camera's import
// folder does.
class RecordGenerator {
  public:
    explicit RecordGenerator(std::string root, int64_t wideFolderRows = 0)
        : root_(std::move(root)), wideFolderRows_(wideFolderRows), random_(42) {}

    std::vector<FileRecord> batch(int64_t first, int64_t count) {
        std::vector<FileRecord> out;
        out.reserve(size_t(count));
        for (int64_t id = first; id < first + count; ++id) out.push_back(record(id));
        return out;
    }

  private:
    FileRecord record(int64_t id) {
        static const char* extensions[] = {"jpg", "png", "pdf",  "txt",
                                           "mp3", "mov", "docx", "heic"};
        static const FileKind kinds[] = {FileKind::image,       FileKind::image, FileKind::pdf,
                                         FileKind::text,        FileKind::audio, FileKind::video,
                                         FileKind::application, FileKind::image};
        int64_t folder = id / 40;
        std::string dir = id < wideFolderRows_
                              ? root_ + "/Inbox"
                              : root_ + "/Year " + std::to_string(2000 + folder % 25) + "/Album " +
                                    std::to_string(folder % 400) + "/Part " +
                                    std::to_string(folder);
        size_t e = size_t(random_() % 8);
        std::string name = "IMG_" + std::to_string(id) + "." + extensions[e];
        FileRecord r;
        r.id = id;
        r.url = FilePath(dir + "/" + name);
        r.scanRoot = FilePath(root_);
        r.kind = kinds[e];
        r.setValue(ColumnID::name, CellValue::text(name));
        r.setValue(ColumnID::path, CellValue::text(r.url.bytes()));
        r.setValue(ColumnID::parentFolder, CellValue::text(dir));
        r.setValue(ColumnID::size, CellValue::integer(int64_t(random_() % 20000000)));
        double modified = 600000000.0 + double(random_() % 100000000);
        r.setValue(ColumnID::date, CellValue::date(TimePoint::fromReferenceSeconds(modified)));
        r.setValue(ColumnID::dateCreated,
                   CellValue::date(TimePoint::fromReferenceSeconds(modified - 3600)));
        r.setValue(ColumnID::kind, CellValue::text("JPEG image"));
        r.setValue(ColumnID::tags, CellValue::text("Holiday, Family"));
        if (r.kind == FileKind::image) {
            r.setValue(ColumnID::pixelWidth, CellValue::integer(4032));
            r.setValue(ColumnID::pixelHeight, CellValue::integer(3024));
            r.setValue(ColumnID::cameraMake, CellValue::text("Camera Maker"));
            r.setValue(ColumnID::fNumber, CellValue::real(1.8));
            r.setValue(ColumnID::latitude, CellValue::real(48.8566));
            r.setValue(ColumnID::longitude, CellValue::real(2.3522));
        }
        if (r.kind == FileKind::audio) {
            r.setValue(ColumnID::duration, CellValue::real(215.4));
            r.setValue(ColumnID::album, CellValue::text("Album"));
        }
        if (id % 3 == 0)
            r.setValue(ColumnID::md5, CellValue::text("9e107d9d372bb6826bd81d3542a419d6"));
        r.identity = FileIdentity{uint64_t(1000000 + id), std::string("0B5E-1A2C"), true};
        return r;
    }

    std::string root_;
    int64_t wideFolderRows_;
    std::mt19937_64 random_;
};

}  // namespace kel::bench
