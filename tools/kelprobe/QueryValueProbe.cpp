// kelprobe query-value COLUMN JSON [--text]: the typed value a JSON scalar
// becomes for a column, with its text, its JSON form and, for dates, the
// instant it stands for now.
#include <cstdio>

#include "cli/CommandRegistry.h"
#include "model/DateCoding.h"
#include "model/QueryValue.h"

namespace kel::cli {
namespace {

// Shows what a JSON scalar turns into when it is used as a query value for a column.
// probeQueryValue looks up the column, has coerceQueryValue type the scalar, and prints the
// result's case, text, JSON form and cell. caseName supplies the printed case, with shorter words
// for some: int, double and bool.
const char* caseName(QueryValue::Case c) {
    switch (c) {
        case QueryValue::Case::text:
            return "text";
        case QueryValue::Case::integer:
            return "int";
        case QueryValue::Case::real:
            return "double";
        case QueryValue::Case::date:
            return "date";
        case QueryValue::Case::relativeDate:
            return "relativeDate";
        case QueryValue::Case::boolean:
            return "bool";
    }
    // Reached only by a value outside the listed cases. Leaving out a default lets the compiler
    // warn when a case is added.
    return "";
}

int probeQueryValue(const Arguments& args) {
    if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && args[2] != "--text")) {
        std::fprintf(stderr, "usage: kelprobe query-value COLUMN JSON [--text]\n");
        return 2;
    }
    auto column = columnIDFromRawValue(args[0]);
    if (!column) {
        std::fprintf(stderr, "kelprobe: unknown column '%s'\n", args[0].c_str());
        return 2;
    }
    Json out = Json::object();
    try {
        JSONScalar scalar = JSONScalar::fromJson(parseJson(args[1]));
        // The check at the top lets a third argument through only if it is --text, so the count
        // alone tells whether it was given.
        QueryValue value = coerceQueryValue(scalar, *column, args.size() == 3);
        out["case"] = caseName(value.kind());
        out["text"] = value.textForm();
        out["json"] = value.jsonScalar().toJson();
        Calendar calendar = Calendar::current();
        CellValue cell = value.cellValue(TimePoint::now(), calendar);
        out["cell"] = cell.toJson();
        // Present only when the cell holds a date.
        if (auto date = cell.dateValue()) out["resolved"] = formatISODate(*date);
    } catch (const std::exception& e) {
        // Keys set before the error stay in the output next to it.
        out["error"] = e.what();
        std::printf("%s\n", out.dump(2).c_str());
        return 1;
    }
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}

const Registration registration({"query-value", "COLUMN JSON [--text]",
                                 "The typed query value a JSON scalar becomes for a column.",
                                 probeQueryValue});

}  // namespace
}  // namespace kel::cli
