// What a caller tells the export engine about one export: the columns
// (record columns, extra computed columns, header overrides), the size
// unit, the title, locale and time zone, spreadsheet previews, the switches
// that keep files as the previous major version wrote them, and the
// spreadsheet switches.
//
// Plain values: copied freely and shared across threads; the engine never
// changes them. An extra column's value function and the thumbnail provider
// are called from several threads at once and must be safe for that.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/ExportFormat.h"
#include "model/Column.h"
#include "model/FileRecord.h"

namespace kel {

// One output column as the writers see it. For an extra column `extra` is its
// index in ExportOptions::extraColumns and `id` the placeholder `comments`,
// which no writer consults for it.
struct ExportColumn {
    ColumnID id = ColumnID::comments;
    std::string header;
    std::optional<size_t> extra;

    bool operator==(const ExportColumn&) const = default;
    uint64_t hash() const;
};

// A column the caller computes itself; no text gives an empty cell.
struct ExportExtraColumn {
    std::string header;
    std::function<std::optional<std::string>(const FileRecord&)> value;
    // The texts are signed decimal integers ("+12", "-3", "0"): formats
    // with typed values write them as numbers (JSON numbers, spreadsheet
    // number cells); the others show the text.
    bool isInteger = false;

    // The record's value as a number, for an integer column whose text
    // reads as one; nothing otherwise.
    std::optional<int64_t> integerValue(const FileRecord& record) const;
};

// A record's preview image (encoded bytes), or nothing. Blocking; called from
// several threads at once.
using ExportThumbnailProvider = std::function<std::optional<std::string>(const FileRecord&)>;

struct ExportOptions {
    std::vector<ColumnID> columns;
    std::vector<ExportExtraColumn> extraColumns;
    // A non-empty entry replaces that column's header; empty ones are ignored.
    std::map<ColumnID, std::string> headerOverrides;
    SizeUnit sizeUnit = SizeUnit::automatic;
    // The HTML and PDF document title; "Kelvane" when empty.
    std::string title;
    // An ICU locale name ("de_DE"); only byte-count texts read it.
    std::string locale;
    // An IANA zone id; only spreadsheet dates read it.
    std::string timeZone;
    bool includeThumbnails = false;
    ExportThumbnailProvider thumbnailProvider;
    bool legacyCompatible = true;
    bool legacySkipUntitledColumns = true;
    bool freezeHeader = false;
    bool autoFilter = false;
    bool hyperlinks = false;
    bool summarySheet = false;
    bool sheetPerKind = false;
    int64_t thumbnailSize = 200;
    bool thumbnailsToFolder = false;
    std::string thumbnailFilePrefix;

    // The short form: every other field as the defaults above, the locale
    // ICU's default locale and the time zone the current one.
    ExportOptions(std::vector<ColumnID> columns, SizeUnit sizeUnit,
                  std::map<ColumnID, std::string> headerOverrides, std::string title);

    // The full form: every field but extraColumns, in field order; extra
    // columns start empty.
    ExportOptions(std::vector<ColumnID> columns, std::map<ColumnID, std::string> headerOverrides,
                  SizeUnit sizeUnit, std::string title, std::string locale, std::string timeZone,
                  bool includeThumbnails, ExportThumbnailProvider thumbnailProvider,
                  bool legacyCompatible, bool legacySkipUntitledColumns, bool freezeHeader,
                  bool autoFilter, bool hyperlinks, bool summarySheet, bool sheetPerKind,
                  int64_t thumbnailSize, bool thumbnailsToFolder, std::string thumbnailFilePrefix);

    // name, date, kind, size, path.
    static const std::vector<ColumnID>& defaultColumns();
    // ICU's default locale name and the current IANA time zone.
    static std::string currentLocale();
    static std::string currentTimeZone();
};

}  // namespace kel
