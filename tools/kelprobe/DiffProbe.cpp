// kelprobe diff DB BASE TARGET [--no-moves] [--unchanged]: compares two
// stored lists and prints the whole result, each entry with its "Change"
// text and the hexadecimal bytes of its path.
//
// kelprobe diff-build FILE.json: runs the result builder of a comparison on
// items written by hand and prints the finished result as JSON, entries
// included. The document:
//   {"options": {"includeUnchanged": false, "compareModificationDates": true,
//                "dateTolerance": 0},
//    "base": [ITEM…], "target": [ITEM…],
//    "steps": [{"pair": [B, T]},                      classified, then recorded
//              {"move": [B, T], "match": "identity"}, or "content"
//              {"change": "removed", "base": B, "detail": 0},
//              {"change": "added", "target": T}]}
// with ITEM {"row", "path", "size", "modified", "created", "sha256",
// "ident": [VOLUME, INODE], "kind", "folder"} (all but "path" optional) and
// B, T positions in the two arrays. The byte sums are those of all items.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/CommandRegistry.h"
#include "model/Json.h"
#include "model/Text.h"
#include "store/FileStore.h"
#include "store/diff/ChangeWording.h"
#include "store/diff/ResultBuilder.h"

namespace kel::cli {
namespace {

// Offers two ways to see a comparison result as JSON. probeDiff opens a stored library and lets
// its diff engine compare two lists, while probeDiffBuild skips the store: it parses items with
// itemsOf and itemOf, then replays the document's steps on a ResultBuilder. The steps refer to
// items by position, which at() checks, and are recorded in document order before finish makes the
// result. Errors thrown on either path are printed to stderr and give exit code 1.
DiffEngine::Item itemOf(const Json& j, int64_t fallbackRow) {
    DiffEngine::Item item;
    const Json* row = json::optional(j, "row");
    item.row = row ? json::asInt64(*row) : fallbackRow;
    item.setPath(json::requireString(j, "path"));
    if (const Json* v = json::optional(j, "size")) item.setSize(json::asInt64(*v));
    if (const Json* v = json::optional(j, "modified")) item.setModified(json::asDouble(*v));
    if (const Json* v = json::optional(j, "created")) item.setCreated(json::asDouble(*v));
    if (const Json* v = json::optional(j, "sha256")) {
        std::optional<DiffEngine::Digest> digest = DiffEngine::parseDigest(json::asString(*v));
        // A digest that is present but malformed stops the run, so a typing mistake can't pass for
        // an item without a digest.
        if (!digest) throw DecodingError::dataCorrupted("sha256 needs 64 hexadecimal digits");
        item.setDigest(digest);
    }
    if (const Json* v = json::optional(j, "ident")) {
        // The size is checked first because the two elements are then read by index without
        // further checks.
        if (!v->is_array() || v->size() != 2)
            throw DecodingError::dataCorrupted("ident is [volume, inode]");
        item.setIdent(DiffEngine::Ident{static_cast<int32_t>(json::asInt64((*v)[0])),
                                        json::asUInt64((*v)[1])});
    }
    // A number that names no kind becomes "other" instead of an error.
    if (const Json* v = json::optional(j, "kind"))
        item.kind = fileKindFromRawValue(json::asInt64(*v)).value_or(FileKind::other);
    if (const Json* v = json::optional(j, "folder")) item.isFolder = json::asBool(*v);
    // A folder carries no size, whatever the document says. This has to follow the reading of both
    // "size" and "folder", or a given size would survive.
    if (item.isFolder) item.setSize(std::nullopt);
    return item;
}

std::vector<DiffEngine::Item> itemsOf(const Json& doc, const char* key, int64_t firstRow) {
    std::vector<DiffEngine::Item> items;
    if (const Json* list = json::optional(doc, key)) {
        if (!list->is_array()) throw DecodingError::typeMismatch("an array", *list);
        // The fallback row is firstRow plus the item's position, so the third item gets firstRow +
        // 2 even if earlier items state rows of their own.
        for (const Json& j : *list)
            items.push_back(itemOf(j, firstRow + static_cast<int64_t>(items.size())));
    }
    return items;
}

// Returns a reference into the vector, so the vector must outlive it and not grow meanwhile; the
// caller keeps both lists const. A negative index is refused before the cast to size_t, which
// would turn it into a huge position.
const DiffEngine::Item& at(const std::vector<DiffEngine::Item>& items, const Json& index) {
    int64_t i = json::asInt64(index);
    if (i < 0 || i >= static_cast<int64_t>(items.size()))
        throw DecodingError::dataCorrupted("no item " + std::to_string(i));
    return items[static_cast<size_t>(i)];
}

// A key that is absent leaves the default of DiffOptions in place, and so does a document without
// "options".
DiffOptions optionsOf(const Json& doc) {
    DiffOptions o;
    const Json* j = json::optional(doc, "options");
    if (!j) return o;
    if (const Json* v = json::optional(*j, "includeUnchanged"))
        o.includeUnchanged = json::asBool(*v);
    if (const Json* v = json::optional(*j, "compareModificationDates"))
        o.compareModificationDates = json::asBool(*v);
    if (const Json* v = json::optional(*j, "dateTolerance")) o.dateTolerance = json::asDouble(*v);
    return o;
}

int probeDiffBuild(const Arguments& args) {
    if (args.size() != 1) return 2;
    try {
        std::ifstream in(args[0], std::ios::binary);
        if (!in) throw std::runtime_error("can't read " + args[0]);
        std::stringstream text;
        text << in.rdbuf();
        const Json doc = json::expectObject(parseJson(text.str()));
        const DiffOptions options = optionsOf(doc);
        // Items without a row are numbered from member 0 of list 1, and those of the target from
        // member 0 of list 2. These are the ids given to the two lists below, so rows and lists
        // agree.
        const std::vector<DiffEngine::Item> base = itemsOf(doc, "base", ListID(1).composeMember(0));
        const std::vector<DiffEngine::Item> target =
            itemsOf(doc, "target", ListID(2).composeMember(0));

        ResultBuilder builder(options.includeUnchanged);
        // The sums are filled from the lists and not from the steps, so an item that no step
        // mentions still counts.
        for (const DiffEngine::Item& item : base) builder.baseBytes += item.sizeOrZero();
        for (const DiffEngine::Item& item : target) builder.targetBytes += item.sizeOrZero();
        if (const Json* steps = json::optional(doc, "steps")) {
            for (const Json& step : *steps) {
                if (const Json* pair = json::optional(step, "pair")) {
                    const auto& b = at(base, pair->at(0));
                    const auto& t = at(target, pair->at(1));
                    // The change type comes from the engine here, so the document can't set it for
                    // a pair. The options matter as well, since they are passed to the
                    // classification.
                    auto [type, detail] = DiffEngine::classifyPair(b, t, options);
                    builder.record(type, detail, &b, &t);
                } else if (const Json* move = json::optional(step, "move")) {
                    const auto& b = at(base, move->at(0));
                    const auto& t = at(target, move->at(1));
                    const std::string match = json::requireString(step, "match");
                    if (match != "identity" && match != "content")
                        throw DecodingError::dataCorrupted("match is identity or content");
                    // Only the detail half of the classification is used, because recordMove
                    // already says what kind of change this is. The way the match was found is
                    // passed separately.
                    builder.recordMove(b, t, DiffEngine::classifyPair(b, t, options).second,
                                       match == "identity" ? ChangeDetail::matchedByIdentity
                                                           : ChangeDetail::matchedByContent);
                } else {
                    ChangeType type = changeTypeFromJson(json::require(step, "change"));
                    const Json* detail = json::optional(step, "detail");
                    const Json* b = json::optional(step, "base");
                    const Json* t = json::optional(step, "target");
                    // One side is enough, as an added item has no base and a removed one no
                    // target. The missing side is passed on as a null pointer.
                    if (!b && !t) throw DecodingError::keyNotFound("base");
                    builder.record(type, detail ? ChangeDetail::fromJson(*detail) : ChangeDetail(),
                                   b ? &at(base, *b) : nullptr, t ? &at(target, *t) : nullptr);
                }
            }
        }
        KelvaneInfo baseInfo, targetInfo;
        baseInfo.id = ListID(1);
        targetInfo.id = ListID(2);
        DiffResultPtr result = builder.finish(baseInfo, targetInfo, {});
        std::printf("%s\n", toJson(*result, true).dump(2).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelprobe diff-build: %s\n", e.what());
        return 1;
    }
}

// Gives the exact bytes of a path, so that names which look alike on screen, or aren't valid
// UTF-8, can be told apart.
std::string hexBytes(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

int probeDiff(const Arguments& args) {
    // Wrong arguments return 2 without a message here. Ids that aren't whole numbers and unknown
    // options are treated the same way, all before the library is opened.
    if (args.size() < 3) return 2;
    std::optional<int64_t> base = parseInt64(args[1]), target = parseInt64(args[2]);
    if (!base || !target) return 2;
    DiffOptions options;
    for (size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--no-moves")
            options.detectMoves = false;
        else if (args[i] == "--unchanged")
            options.includeUnchanged = true;
        else
            return 2;
    }
    try {
        auto store = FileStore::open(FilePath(args[0]), FileStore::applicationOptions());
        DiffResultPtr result = store->diff().compare(ListID(*base), ListID(*target), options);
        Json out = toJson(*result, true);
        // Adds to the JSON entries by index, so toJson must write them in the order of
        // result->entries. The second argument above asks for the entries to be included.
        for (size_t i = 0; i < result->entries.size(); ++i) {
            const ChangeEntry& entry = result->entries[i];
            out["entries"][i]["changeText"] = changeExportText(entry);
            out["entries"][i]["pathHex"] = hexBytes(std::string(entry.path()));
        }
        std::printf("%s\n", out.dump(2).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelprobe diff: %s\n", e.what());
        return 1;
    }
}

const Registration diffLists({"diff", "DB BASE TARGET [--no-moves] [--unchanged]",
                              "Compares two stored lists and prints every change.", probeDiff});
const Registration diffBuild({"diff-build", "FILE.json",
                              "Records hand-written comparison items and prints the result.",
                              probeDiffBuild});

}  // namespace
}  // namespace kel::cli
