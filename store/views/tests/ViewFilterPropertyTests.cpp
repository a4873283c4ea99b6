// For random filters over stored fixture lists, a view returns exactly the
// rows that evaluating the filter record by record keeps: with kel_leaf's
// precompute forced on and forced off, on a list whose columns each hold
// one storage class (comparisons run in SQL) and on one whose columns mix
// them (comparisons fall back to kel_leaf).
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "model/Calendar.h"
#include "model/CompiledQueryFilter.h"
#include "model/RelativeDate.h"
#include "model/Text.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::TemporaryFolder;

const char* const kStems[] = {"Report", "photo",   "IMG_",  "résumé", "Straße",  "notes",
                              "a",      "ABC abc", "data2", "data10", "Ünïcödé", "MiXeD",
                              "x.y",    "README",  "ﬁle",   "日本語"};
const char* const kExtensions[] = {"jpg", "JPG", "png", "pdf", "txt", "JPÉG", "", "Md"};
const char* const kWords[] = {"holiday", "Family", "work", "", "ÉTÉ", "2020", "x"};

class Fixture {
  public:
    Fixture(uint32_t seed, bool mixedStorage) : random_(seed), mixed_(mixedStorage) {}

    std::vector<FileRecord> records(int count) {
        std::vector<FileRecord> out;
        for (int i = 1; i <= count; ++i) out.push_back(record(i));
        return out;
    }

  private:
    uint32_t pick(uint32_t n) { return random_() % n; }
    bool chance(uint32_t percent) { return pick(100) < percent; }

    FileRecord record(int id) {
        std::string folder =
            "/fixture/d" + std::to_string(pick(12)) + "/s" + std::to_string(pick(4));
        FileRecord r;
        r.id = id;
        r.scanRoot = FilePath("/fixture");
        r.isDirectory = chance(8);
        std::string name = std::string(kStems[pick(std::size(kStems))]) + std::to_string(pick(300));
        if (!r.isDirectory) {
            std::string ext = kExtensions[pick(std::size(kExtensions))];
            if (!ext.empty()) name += "." + ext;
        }
        r.url = FilePath(folder + "/" + name + (r.isDirectory ? "/" : ""));
        r.kind = r.isDirectory ? FileKind::folder : kAllFileKinds[pick(7)];
        if (chance(90)) r.setValue(ColumnID::name, CellValue::text(name));
        if (chance(90)) r.setValue(ColumnID::path, CellValue::text(folder + "/" + name));
        if (chance(85)) {
            int64_t size = int64_t(pick(4000000));
            if (mixed_ && chance(15))
                r.setValue(ColumnID::size, CellValue::real(double(size) + 0.5));
            else if (mixed_ && chance(10))
                r.setValue(ColumnID::size, CellValue::text(std::to_string(size)));
            else
                r.setValue(ColumnID::size, CellValue::integer(size));
        }
        if (chance(80))
            r.setValue(
                ColumnID::date,
                CellValue::date(TimePoint::fromReferenceSeconds(600000000 + pick(100000000))));
        if (chance(50)) {
            if (mixed_ && chance(20))
                r.setValue(ColumnID::alphaChannel, CellValue::integer(pick(3)));
            else
                r.setValue(ColumnID::alphaChannel, CellValue::boolean(chance(50)));
        }
        if (chance(60)) {
            if (mixed_ && chance(20))
                r.setValue(ColumnID::fNumber, CellValue::integer(pick(20)));
            else
                r.setValue(ColumnID::fNumber, CellValue::real(double(pick(40)) / 4.0));
        }
        if (chance(40)) {
            if (mixed_ && chance(25))
                r.setValue(ColumnID::comments, CellValue::integer(pick(100)));
            else
                r.setValue(ColumnID::comments, CellValue::text(kWords[pick(std::size(kWords))]));
        }
        if (chance(30))
            r.setValue(ColumnID::tags, CellValue::text(kWords[pick(std::size(kWords))]));
        if (chance(20)) r.setValue(ColumnID::duplicateGroup, CellValue::integer(pick(40)));
        return r;
    }

    std::mt19937 random_;
    bool mixed_;
};

// Random filter trees whose values are taken from the fixture, so that
// most tests match some rows and miss others.
class FilterMaker {
  public:
    FilterMaker(uint32_t seed, const std::vector<FileRecord>& records)
        : random_(seed), records_(records) {}

    QueryFilter filter(int depth = 0) {
        uint32_t r = pick(12);
        if (depth < 3 && r < 4) {
            std::vector<QueryFilter> members;
            uint32_t n = pick(4);
            for (uint32_t i = 0; i < n; ++i) members.push_back(filter(depth + 1));
            return r < 2 ? QueryFilter::andOf(std::move(members))
                         : QueryFilter::orOf(std::move(members));
        }
        if (depth < 3 && r == 4) return QueryFilter::notOf(filter(depth + 1));
        switch (pick(10)) {
            case 0: {
                std::vector<FileKind> kinds;
                for (uint32_t i = pick(4); i > 0; --i) kinds.push_back(kAllFileKinds[pick(8)]);
                return QueryFilter::kind(std::move(kinds));
            }
            case 1: {
                static const char* const wanted[] = {"jpg", ".JPG", "png", "jpég", "PDF", "", "md"};
                std::vector<std::string> extensions;
                for (uint32_t i = pick(3); i > 0; --i)
                    extensions.push_back(QueryFilter::normalizedExtension(wanted[pick(7)]));
                return QueryFilter::extensions(std::move(extensions));
            }
            case 2:
                return QueryFilter::duplicatesOnly();
            default:
                return column();
        }
    }

  private:
    uint32_t pick(uint32_t n) { return random_() % n; }

    const FileRecord& sample() { return records_[pick(uint32_t(records_.size()))]; }

    std::optional<CellValue> sampleCell(ColumnID column) {
        for (int tries = 0; tries < 20; ++tries)
            if (auto cell = sample().queryCell(column)) return cell;
        return std::nullopt;
    }

    QueryValue valueOf(const CellValue& cell) {
        switch (cell.kind()) {
            case CellValue::Case::text:
                return QueryValue::text(std::string(*cell.stringValue()));
            case CellValue::Case::integer:
                return QueryValue::integer(*cell.intValue());
            case CellValue::Case::real:
                return QueryValue::real(*cell.doubleValue());
            case CellValue::Case::date:
                return QueryValue::date(*cell.dateValue());
            case CellValue::Case::boolean:
                return QueryValue::boolean(*cell.boolValue());
        }
        return QueryValue::integer(0);
    }

    // A piece of a sampled text, for contains, begins and ends with.
    QueryValue needle(ColumnID column) {
        std::optional<CellValue> cell = sampleCell(column);
        std::string text = cell ? cell->textForm() : "a";
        size_t start = pick(uint32_t(text.size() + 1));
        size_t length = pick(5);
        std::string piece = text.substr(start, length);
        if (pick(4) == 0) piece = lowercased(piece);
        return QueryValue::text(piece);
    }

    QueryFilter column() {
        static const ColumnID columns[] = {
            ColumnID::name,           ColumnID::path,       ColumnID::size,         ColumnID::date,
            ColumnID::fNumber,        ColumnID::comments,   ColumnID::alphaChannel, ColumnID::tags,
            ColumnID::duplicateGroup, ColumnID::dateCreated};
        ColumnID column = columns[pick(std::size(columns))];
        bool caseSensitive = pick(3) == 0;
        uint32_t op = pick(13);
        auto predicate = [&](QueryOperator o, std::optional<QueryValue> v,
                             std::optional<QueryValue> upper = std::nullopt) {
            return QueryFilter::predicate(column, o, std::move(v), std::move(upper), caseSensitive);
        };
        switch (op) {
            case 0:
                return predicate(QueryOperator::isEmpty, std::nullopt);
            case 1:
                return predicate(QueryOperator::isNotEmpty, std::nullopt);
            case 2:
                return predicate(QueryOperator::contains, needle(column));
            case 3:
                return predicate(QueryOperator::beginsWith, needle(column));
            case 4:
                return predicate(QueryOperator::endsWith, needle(column));
            case 5: {
                static const char* const patterns[] = {"^[a-z]", "\\d{2}",  "é", "(?i)report",
                                                       "[",      "\\.jpg$", "^$"};
                return predicate(QueryOperator::regex, QueryValue::text(patterns[pick(7)]));
            }
            default:
                break;
        }
        std::optional<CellValue> cell = sampleCell(column);
        QueryValue value = cell ? valueOf(*cell) : QueryValue::integer(pick(1000));
        if (column == ColumnID::date && pick(5) == 0)
            value = QueryValue::relativeDate(*RelativeDate::parse("now-3y"));
        if (column == ColumnID::size && pick(6) == 0) value = QueryValue::text("1000");
        static const QueryOperator comparisons[] = {QueryOperator::equals, QueryOperator::notEquals,
                                                    QueryOperator::lt,     QueryOperator::lte,
                                                    QueryOperator::gt,     QueryOperator::gte};
        if (op == 6) {
            std::optional<CellValue> other = sampleCell(column);
            QueryValue upper = other ? valueOf(*other) : value;
            return predicate(QueryOperator::between, value, upper);
        }
        return predicate(comparisons[op % 6], value);
    }

    std::mt19937 random_;
    const std::vector<FileRecord>& records_;
};

class ViewFilterPropertyTest : public ::testing::TestWithParam<bool> {
  protected:
    static void SetUpTestSuite() {
        folder = new TemporaryFolder();
        FileStore::Options precomputing = testing::testOptions();
        precomputing.predicatePrecomputeThreshold = 0;
        FileStore::Options rowByRow = testing::testOptions();
        rowByRow.predicatePrecomputeThreshold = std::numeric_limits<int64_t>::max();
        stores[0] = FileStore::open(folder->file("Library.sqlite"), precomputing);
        stores[1] = FileStore::open(folder->file("Library.sqlite"), rowByRow);
        for (int mixed = 0; mixed < 2; ++mixed) {
            fixtures[mixed] = Fixture(uint32_t(17 + mixed), mixed).records(2500);
            lists[mixed] = testing::writeList(stores[0], fixtures[mixed], "/fixture");
        }
    }
    static void TearDownTestSuite() {
        for (auto& s : stores) s.reset();
        delete folder;
    }

    static TemporaryFolder* folder;
    static std::shared_ptr<FileStore> stores[2];
    static std::vector<FileRecord> fixtures[2];
    static ListID lists[2];
};

TemporaryFolder* ViewFilterPropertyTest::folder = nullptr;
std::shared_ptr<FileStore> ViewFilterPropertyTest::stores[2];
std::vector<FileRecord> ViewFilterPropertyTest::fixtures[2];
ListID ViewFilterPropertyTest::lists[2];

TEST_P(ViewFilterPropertyTest, ViewsKeepWhatRecordByRecordEvaluationKeeps) {
    const bool mixed = GetParam();
    const std::vector<FileRecord>& records = fixtures[mixed];
    const ListID list = lists[mixed];
    const Calendar calendar = Calendar::current();
    FilterMaker maker(mixed ? 1234 : 99, records);
    for (int round = 0; round < 150; ++round) {
        QueryFilter filter = maker.filter();
        ViewSpec view = testing::viewOf(list);
        view.filter = filter;

        std::vector<RowID> expected;
        try {
            CompiledQueryFilter compiled(filter, view.now, calendar);
            for (const FileRecord& r : records)
                if (compiled.matches(r)) expected.emplace_back(list, uint32_t(r.id));
        } catch (const FileQueryError&) {
            // A filter that does not compile shows an empty view.
        }
        for (const auto& store : stores) {
            bool precomputes = store->options().predicatePrecomputeThreshold == 0;
            ASSERT_EQ(store->views().viewIDs(view), expected)
                << "filter " << filter.toJson().dump() << (precomputes ? " (precomputed)" : "");
        }
        ASSERT_EQ(stores[round % 2]->views().viewTotals(view).count, int64_t(expected.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(StorageClasses, ViewFilterPropertyTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Mixed" : "Uniform"; });

}  // namespace
}  // namespace kel
