// kelprobe query-eval QUERY RECORDS [--now ISO] [--zone ZONE]: applies a
// query to records given as JSON and prints the ids that come out, in order.
// RECORDS is a JSON array of {"id", "path", "kind" (name or number),
// "values": {column: CellValue JSON or a bare scalar}}; a bare scalar is
// taken as the cell of the same kind (dates as ISO text need the cell form).
#include <cstdio>

#include "cli/CommandRegistry.h"
#include "model/CompiledQueryFilter.h"
#include "model/DateCoding.h"
#include "model/FileKindNames.h"

namespace kel::cli {
namespace {

// Applies a query to records that exist only in memory, so no library is needed. probeQueryEval
// settles the time and calendar, reads the query, and builds the records through recordFromJson,
// which calls cellFromJson for each column value. It then validates the query before applying it.
// Errors thrown on the way end in one handler, which prints them as JSON and gives 1. Cells follow
// the JSON type, so 5 becomes an integer cell and 5.0 a real one, while objects, arrays and null
// go to CellValue::fromJson.
CellValue cellFromJson(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            return CellValue::text(value.get<std::string>());
        case Json::value_t::boolean:
            return CellValue::boolean(value.get<bool>());
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            // The parser marks 5 as unsigned and -5 as signed; both become the same sort of cell.
            return CellValue::integer(json::asInt64(value));
        case Json::value_t::number_float:
            return CellValue::real(value.get<double>());
        default:
            return CellValue::fromJson(value);
    }
}

// id and path must be present. Without kind or values the record keeps what FileRecord starts
// with.
FileRecord recordFromJson(const Json& value) {
    FileRecord r;
    r.id = json::requireInt64(value, "id");
    r.url = FilePath(json::requireString(value, "path"));
    if (const Json* kind = json::optional(value, "kind")) {
        // A number is turned into text first, so 3 and "3" go through the same lookup as a kind's
        // name.
        std::string text =
            kind->is_string() ? kind->get<std::string>() : std::to_string(json::asInt64(*kind));
        auto parsed = fileKindNamed(text);
        if (!parsed) throw DecodingError::dataCorrupted("Unknown kind '" + text + "'");
        r.kind = *parsed;
    }
    if (const Json* values = json::optional(value, "values")) {
        for (const auto& [key, cell] : json::expectObject(*values).items()) {
            auto column = columnIDFromRawValue(key);
            // An unknown column stops the whole run instead of being skipped, so a misspelt name
            // can't quietly change which records match.
            if (!column) throw DecodingError::dataCorrupted("Unknown column '" + key + "'");
            r.setValue(*column, cellFromJson(cell));
        }
    }
    return r;
}

int probeQueryEval(const Arguments& args) {
    if (args.size() < 2) {
        std::fprintf(stderr,
                     "usage: kelprobe query-eval QUERY RECORDS [--now ISO] [--zone ZONE]\n");
        return 2;
    }
    Json out = Json::object();
    try {
        // Settled before the query is read, because fromJson, validate and apply have to work with
        // the same calendar, and the last two with the same instant.
        TimePoint now = TimePoint::now();
        Calendar calendar = Calendar::current();
        for (size_t i = 2; i + 1 < args.size(); i += 2) {
            if (args[i] == "--now") {
                auto parsed = parseISODate(args[i + 1]);
                if (!parsed) throw DecodingError::dataCorrupted("Bad date '" + args[i + 1] + "'");
                now = *parsed;
            } else if (args[i] == "--zone") {
                // Takes over the first weekday of the current calendar, so --zone does not change
                // where a week starts.
                auto zone = Calendar::gregorian(args[i + 1], calendar.firstWeekday());
                if (!zone)
                    throw DecodingError::dataCorrupted("Unknown time zone '" + args[i + 1] + "'");
                calendar = *zone;
            }
        }
        FileQuery query = FileQuery::fromJson(parseJson(args[0]), calendar);
        std::vector<FileRecord> records;
        Json list = parseJson(args[1]);
        if (!list.is_array()) throw DecodingError::typeMismatch("Array<FileRecord>", list);
        for (const Json& r : list) records.push_back(recordFromJson(r));
        query.validate(now, calendar);
        Json ids = Json::array();
        for (const FileRecord& r : query.apply(records, now, calendar)) ids.push_back(r.id);
        // Set only after apply has succeeded, so an error is printed without a query or ids beside
        // it.
        out["query"] = query.toJson();
        out["ids"] = std::move(ids);
    } catch (const std::exception& e) {
        out["error"] = e.what();
        std::printf("%s\n", out.dump(2).c_str());
        return 1;
    }
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}

const Registration registration(
    {"query-eval", "QUERY RECORDS [--now ISO] [--zone ZONE]",
     "Applies a query to records given as JSON and prints the ids in order.", probeQueryEval});

}  // namespace
}  // namespace kel::cli
