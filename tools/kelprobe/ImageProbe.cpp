// kelprobe image FILE: the image reader's property dictionary, the record
// fields it fills in both modes and the legacy image checksum, as JSON.
#include <cstdio>

#include "cli/CommandRegistry.h"
#include "metadata/ImageMetadataReader.h"
#include "metadata/MetadataValue.h"
#include "model/CellValue.h"
#include "model/Column.h"

namespace kel::cli {
namespace {

// The record's cells as JSON, by column id.
Json recordJson(const LegacyFile& file) {
    Json out = Json::object();
    for (const auto& [column, cell] : file.values())
        out[std::string(rawValue(column))] = cell.toJson();
    return out;
}

int probeImage(const Arguments& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kelprobe image FILE\n");
        return 2;
    }
    FilePath path(args[0]);
    std::optional<PropertyDictionary> properties = ImageMetadataReader::properties(path);
    Json out = Json::object();
    out["path"] = path.text();
    out["properties"] = properties ? PropertyValue(*properties).toJson() : Json();
    for (bool modern : {true, false}) {
        LegacyFile file;
        if (properties) ImageMetadataReader::apply(*properties, file, modern);
        out[modern ? "modern" : "legacy"] = recordJson(file);
    }
    out["legacyImageMD5"] = ImageMetadataReader::legacyImageMD5(path);
    std::printf("%s\n", out.dump(2).c_str());
    return properties ? 0 : 1;
}

const Registration registration({"image", "FILE",
                                 "An image's metadata properties, the record fields they fill in "
                                 "both modes and the legacy image MD5, as JSON.",
                                 probeImage});

}  // namespace
}  // namespace kel::cli
