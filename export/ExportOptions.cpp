/*
 * Builds the option values of an export and supplies the helpers of its column types. Both
 * constructors take their arguments by value and move them into the fields. The short form asks
 * currentLocale and currentTimeZone once, so later changes of the process defaults don't reach
 * options already made.
 */
#include "export/ExportOptions.h"

#include <unicode/locid.h>

#include "model/Calendar.h"
#include "model/Hasher.h"
#include "model/Text.h"

namespace kel {

// Feeds the same fields that operator== compares, so equal columns get equal hashes. A field added
// to the struct joins the comparison by itself but has to be fed here by hand if it should affect
// the hash.
uint64_t ExportColumn::hash() const {
    Hasher h;
    h.feed(rawValue(id));
    h.feed(std::string_view(header));
    // Presence is fed before the index, so a column without `extra` feeds other data than one
    // whose `extra` is 0.
    h.feed(extra.has_value());
    if (extra) h.feed(uint64_t(*extra));
    return h.value();
}

std::optional<int64_t> ExportExtraColumn::integerValue(const FileRecord& record) const {
    // Calling an empty std::function throws std::bad_function_call, so a column without a value
    // function stops here.
    if (!isInteger || !value) return std::nullopt;
    const std::optional<std::string> text = value(record);
    return text ? parseInt64(*text) : std::nullopt;
}

ExportOptions::ExportOptions(std::vector<ColumnID> columns, SizeUnit sizeUnit,
                             std::map<ColumnID, std::string> headerOverrides, std::string title)
    : columns(std::move(columns)),
      headerOverrides(std::move(headerOverrides)),
      sizeUnit(sizeUnit),
      title(std::move(title)),
      locale(currentLocale()),
      timeZone(currentTimeZone()) {}

// Arguments match by position, and the seven bools from legacyCompatible to sheetPerKind would
// swap without a compile error. Keep this order the same in the header and at the call sites.
ExportOptions::ExportOptions(std::vector<ColumnID> columns,
                             std::map<ColumnID, std::string> headerOverrides, SizeUnit sizeUnit,
                             std::string title, std::string locale, std::string timeZone,
                             bool includeThumbnails, ExportThumbnailProvider thumbnailProvider,
                             bool legacyCompatible, bool legacySkipUntitledColumns,
                             bool freezeHeader, bool autoFilter, bool hyperlinks, bool summarySheet,
                             bool sheetPerKind, int64_t thumbnailSize, bool thumbnailsToFolder,
                             std::string thumbnailFilePrefix)
    : columns(std::move(columns)),
      headerOverrides(std::move(headerOverrides)),
      sizeUnit(sizeUnit),
      title(std::move(title)),
      locale(std::move(locale)),
      timeZone(std::move(timeZone)),
      includeThumbnails(includeThumbnails),
      thumbnailProvider(std::move(thumbnailProvider)),
      legacyCompatible(legacyCompatible),
      legacySkipUntitledColumns(legacySkipUntitledColumns),
      freezeHeader(freezeHeader),
      autoFilter(autoFilter),
      hyperlinks(hyperlinks),
      summarySheet(summarySheet),
      sheetPerKind(sheetPerKind),
      thumbnailSize(thumbnailSize),
      thumbnailsToFolder(thumbnailsToFolder),
      thumbnailFilePrefix(std::move(thumbnailFilePrefix)) {}

const std::vector<ColumnID>& ExportOptions::defaultColumns() {
    // Built on the first call, which the language makes thread-safe, and kept until the program
    // ends, so callers may hold the reference.
    static const std::vector<ColumnID> columns{ColumnID::name, ColumnID::date, ColumnID::kind,
                                               ColumnID::size, ColumnID::path};
    return columns;
}

std::string ExportOptions::currentLocale() {
    return icu::Locale::getDefault().getName();
}

std::string ExportOptions::currentTimeZone() {
    return Calendar::current().timeZoneID();
}

}  // namespace kel
