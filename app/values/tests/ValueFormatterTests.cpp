/*
 * Checks the text a cell value gets in a given column under English and German conventions. One
 * shared table of rows runs through a formatter for each locale, and once more with the process
 * locale switched, to show that the C library's locale has no effect. Byte counts, percentages,
 * grouped counts and the stored size unit have tables of their own. Dates are always formatted in
 * UTC, so the expected texts don't depend on the machine's time zone.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>

#include "app/values/ValueFormatter.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

// ICU's default locale for the length of a test.
struct IcuLocaleScope {
    // The initializer runs before the body, so saved holds the default from before the switch.
    explicit IcuLocaleScope(const char* name) : saved(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    // Being a destructor, this also runs when an ASSERT returns from the test early, so the
    // changed default can't reach later tests.
    ~IcuLocaleScope() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved, status);
    }
    icu::Locale saved;
};

// Already an optional, so that it fits Row::value, where nullopt stands for a cell without a
// value.
std::optional<CellValue> integer(int64_t v) {
    return CellValue::integer(v);
}
std::optional<CellValue> real(double v) {
    return CellValue::real(v);
}

// One cell with its expected text in both locales; `what` names the row in a failure message.
struct Row {
    const char* what;
    std::optional<CellValue> value;
    ColumnID column;
    const char* english;
    const char* german;
};

// 2024-03-05 14:07:30 UTC.
const TimePoint kDate = TimePoint::fromUnixSeconds(1709647650);

std::vector<Row> valueRows() {
    // The form of a duration is chosen before rounding: 3599.6 is below an hour, so it gets
    // minutes and seconds, and then rounds to 60:00, while 3600 gives 01:00:00. Hours run past a
    // day: 90061.2 is 25 hours and 61 seconds, so 25:01:01. Negative and infinite durations are
    // written as plain numbers, but -0.0 isn't below zero and gives 00:00. In an integer column
    // halves round away from zero: 2.5 to 3 and -2.5 to -3.
    return {
        {"zero bytes, automatic", integer(0), ColumnID::size, "0 KB", "0 KB"},
        {"bytes, automatic", integer(1'500'000), ColumnID::size, "1.5 MB", "1,5 MB"},
        {"one byte", integer(1), ColumnID::size, "1 byte", "1 byte"},
        {"bytes from a double", real(999.4), ColumnID::size, "999 bytes", "999 bytes"},
        {"bytes as text", CellValue::text("big"), ColumnID::size, "big", "big"},
        {"duration under a minute", real(59.5), ColumnID::duration, "01:00", "01:00"},
        {"duration chosen before rounding", real(3599.6), ColumnID::duration, "60:00", "60:00"},
        {"duration of an hour", integer(3600), ColumnID::duration, "01:00:00", "01:00:00"},
        {"long duration", real(90061.2), ColumnID::duration, "25:01:01", "25:01:01"},
        {"negative zero duration", real(-0.0), ColumnID::duration, "00:00", "00:00"},
        {"negative int duration", integer(-5), ColumnID::duration, "-5", "-5"},
        {"negative double duration", real(-2.5), ColumnID::duration, "-2.5", "-2,5"},
        {"infinite duration", real(std::numeric_limits<double>::infinity()), ColumnID::duration,
         "\u221E", "\u221E"},
        {"year is plain", integer(2024), ColumnID::year, "2024", "2024"},
        {"widthDPI is plain", integer(12000), ColumnID::widthDPI, "12000", "12000"},
        {"pixelWidth is grouped", integer(2024), ColumnID::pixelWidth, "2,024", "2.024"},
        {"half up in an integer column", real(2.5), ColumnID::pixelWidth, "3", "3"},
        {"half down in an integer column", real(-2.5), ColumnID::pixelWidth, "-3", "-3"},
        {"text in an integer column", CellValue::text("n/a"), ColumnID::pixelWidth, "n/a", "n/a"},
        {"NaN in an integer column", real(std::nan("")), ColumnID::pixelWidth, "NaN", "NaN"},
        {"decimal", real(2.345678), ColumnID::fNumber, "2.35", "2,35"},
        {"decimal from an int", integer(12345), ColumnID::fNumber, "12,345", "12.345"},
        {"date", CellValue::date(kDate), ColumnID::dateCreated, "Mar 5, 2024, 2:07\u202FPM",
         "05.03.2024, 14:07"},
        {"date in a text column", CellValue::date(kDate), ColumnID::name,
         "Mar 5, 2024, 2:07\u202FPM", "05.03.2024, 14:07"},
        {"true", CellValue::boolean(true), ColumnID::name, "\u2713", "\u2713"},
        {"false", CellValue::boolean(false), ColumnID::name, "", ""},
        {"int in a text column", integer(123456), ColumnID::name, "123456", "123456"},
        {"double in a text column", real(1234.5), ColumnID::name, "1,234.5", "1.234,5"},
        {"absent name", std::nullopt, ColumnID::name, "", ""},
        {"absent size", std::nullopt, ColumnID::size, "", ""},
        {"absent duration", std::nullopt, ColumnID::duration, "", ""},
    };
}

void expectTable(const char* locale) {
    // Any locale other than de_DE is compared with the English texts, so a third locale would need
    // its own column in Row.
    const bool german = std::string(locale) == "de_DE";
    // One formatter serves the whole table, so no row's text may depend on the rows before it.
    ValueFormatter formatter(SizeUnit::automatic, locale, "UTC");
    for (const Row& row : valueRows()) {
        const char* expected = german ? row.german : row.english;
        EXPECT_EQ(formatter.text(row.value, row.column), expected) << locale << ": " << row.what;
    }
}

TEST(ValueFormatter, EveryRuleInEnglishAndGerman) {
    expectTable("en_US");
    expectTable("de_DE");
}

TEST(ValueFormatter, BoolColumnAndDateColumnTypes) {
    ValueFormatter formatter(SizeUnit::automatic, "en_US", "UTC");
    // A bool column with another case reads by the general rule.
    const ColumnID boolColumn = ColumnID::alphaChannel;
    // The checks below mean something only for a column of boolean type, so the test stops if the
    // registry says otherwise.
    ASSERT_EQ(ColumnRegistry::valueType(boolColumn), ColumnValueType::boolean);
    EXPECT_EQ(formatter.text(CellValue::boolean(true), boolColumn), "\u2713");
    EXPECT_EQ(formatter.text(CellValue::boolean(false), boolColumn), "");
    EXPECT_EQ(formatter.text(CellValue::text("maybe"), boolColumn), "maybe");
    // A date column treats text the same way: it is returned as it stands instead of being parsed.
    EXPECT_EQ(formatter.text(CellValue::text("soon"), ColumnID::dateCreated), "soon");
}

TEST(ValueFormatter, ByteUnits) {
    struct Case {
        SizeUnit unit;
        int64_t count;
        const char* english;
        const char* german;
    };
    // A fixed unit is kept whatever the size, with at most two decimals: 1,500,000 bytes are
    // 0.0015 GB and so read "0 GB", and 1,234,560,000,000 bytes stay in GB as 1,234.56 instead of
    // moving up a unit. Zero follows the unit chosen, and under the automatic one it reads "0 KB".
    const Case cases[] = {
        {SizeUnit::automatic, 0, "0 KB", "0 KB"},
        {SizeUnit::bytes, 0, "0 bytes", "0 bytes"},
        {SizeUnit::bytes, 1'500'000, "1,500,000 bytes", "1.500.000 bytes"},
        {SizeUnit::kb, 0, "0 KB", "0 KB"},
        {SizeUnit::mb, 1'500'000, "1.5 MB", "1,5 MB"},
        {SizeUnit::mb, 0, "0 MB", "0 MB"},
        {SizeUnit::gb, 1'500'000, "0 GB", "0 GB"},
        {SizeUnit::gb, 2'500'000'000, "2.5 GB", "2,5 GB"},
        {SizeUnit::gb, 1'234'560'000'000, "1,234.56 GB", "1.234,56 GB"},
        {SizeUnit::automatic, -1'500'000, "\u22121.5 MB", "\u22121,5 MB"},
    };
    for (const char* locale : {"en_US", "de_DE"}) {
        const bool german = std::string(locale) == "de_DE";
        for (const Case& c : cases) {
            ValueFormatter formatter(c.unit, locale, "UTC");
            EXPECT_EQ(formatter.byteCountText(c.count), german ? c.german : c.english)
                << locale << " " << c.count;
        }
    }
}

// A negative size on screen takes the minus sign (U+2212) in every unit and
// locale, and a size change reads the same through either helper; exports
// keep the hyphen-minus that spreadsheets read.
TEST(ValueFormatter, NegativeSizesTakeTheMinusSign) {
    struct Case {
        SizeUnit unit;
        int64_t count;
        const char* locale;
        const char* screen;
        const char* exported;
    };
    // KB is written without decimals: 1,234,567 bytes are 1,234.567 KB and round to 1,235, where
    // MB and GB keep a fraction. The last row is the edge of the range: the lowest int64_t can't
    // be negated within its type, yet must still read as 9.22 EB with its sign.
    const Case cases[] = {
        {SizeUnit::automatic, -1, "en_US", "\u22121 byte", "-1 byte"},
        {SizeUnit::automatic, -999, "en_US", "\u2212999 bytes", "-999 bytes"},
        {SizeUnit::automatic, -340'000, "en_US", "\u2212340 KB", "-340 KB"},
        {SizeUnit::automatic, -1'500'000, "de_DE", "\u22121,5 MB", "-1,5 MB"},
        {SizeUnit::bytes, -1'500'000, "en_US", "\u22121,500,000 bytes", "-1,500,000 bytes"},
        {SizeUnit::kb, -1'234'567, "en_US", "\u22121,235 KB", "-1,235 KB"},
        {SizeUnit::mb, -1'500'000, "en_US", "\u22121.5 MB", "-1.5 MB"},
        {SizeUnit::gb, -2'500'000'000, "de_DE", "\u22122,5 GB", "-2,5 GB"},
        {SizeUnit::automatic, std::numeric_limits<int64_t>::min(), "en_US", "\u22129.22 EB",
         "-9.22 EB"},
    };
    for (const Case& c : cases) {
        const ValueFormatter formatter(c.unit, c.locale, "UTC");
        EXPECT_EQ(formatter.byteCountText(c.count), c.screen) << c.locale << " " << c.count;
        EXPECT_EQ(formatter.text(CellValue::integer(c.count), ColumnID::size), c.screen)
            << c.locale << " " << c.count;
        // ByteCountText gets the same unit and locale as the formatter, so the two texts may
        // differ in the sign character alone.
        EXPECT_EQ(ByteCountText::forLocale(c.unit, c.locale).string(c.count), c.exported)
            << c.locale << " " << c.count;
    }
}

TEST(ValueFormatter, SetSizeUnitSwitchesEveryLaterText) {
    ValueFormatter formatter(SizeUnit::automatic, "en_US", "UTC");
    EXPECT_EQ(formatter.text(integer(1'500'000), ColumnID::size), "1.5 MB");
    // The unit may change on a live formatter, and both text() and byteCountText() follow it from
    // the next call on: 1,500,000 bytes turn from "1.5 MB" into "0 GB".
    formatter.setSizeUnit(SizeUnit::gb);
    EXPECT_EQ(formatter.unit(), SizeUnit::gb);
    EXPECT_EQ(formatter.text(integer(2'500'000'000), ColumnID::size), "2.5 GB");
    EXPECT_EQ(formatter.text(integer(1'500'000), ColumnID::size), "0 GB");
    EXPECT_EQ(formatter.byteCountText(0), "0 GB");
    EXPECT_EQ(formatter.byteCountText(7'000'000'000'000), "7,000 GB");
    formatter.setSizeUnit(SizeUnit::bytes);
    EXPECT_EQ(formatter.byteCountText(0), "0 bytes");
}

TEST(ValueFormatter, PercentAndCounts) {
    struct Case {
        double fraction;
        const char* english;
        const char* german;
    };
    // The argument is a fraction, not a percentage: 0.375 gives 37.5%. It isn't capped at 1, so
    // 1.7 gives 170%. German puts a no-break space (U+00A0) before the sign.
    const Case cases[] = {{0, "0%", "0\u00A0%"},
                          {0.375, "37.5%", "37,5\u00A0%"},
                          {0.001, "0.1%", "0,1\u00A0%"},
                          {1.7, "170%", "170\u00A0%"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ValueFormatter(SizeUnit::automatic, "en_US").percentText(c.fraction), c.english);
        EXPECT_EQ(ValueFormatter(SizeUnit::automatic, "de_DE").percentText(c.fraction), c.german);
    }
    EXPECT_EQ(ValueFormatter(SizeUnit::automatic, "en_US").groupedText(1204), "1,204");
    EXPECT_EQ(ValueFormatter(SizeUnit::automatic, "de_DE").groupedText(1204), "1.204");
}

// Sets the German process locale: the system's, else one compiled into
// `folder` when the locale sources are installed. False when neither is
// possible.
bool setGermanProcessLocale(const testing::TemporaryFolder& folder) {
    // setlocale returns null and leaves the locale unchanged when it doesn't know the name, so the
    // next attempt starts from the same state.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return true;
    // The output goes to /dev/null because its messages don't matter: whether the compiled locale
    // works is settled by the setlocale call at the end.
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.utf8") + "' >/dev/null 2>&1";
    // -1 means that no process could be started. A localedef that ran and failed isn't caught here
    // but by setlocale below.
    if (std::system(command.c_str()) == -1) return false;
    ::setenv("LOCPATH", folder.path().c_str(), 1);
    // LOCPATH is where glibc looks for compiled locales, so it has to be set before this call for
    // the new folder to be found.
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

// Qt sets the process locale from the environment; the texts follow ICU's
// locale only.
TEST(ValueFormatter, ProcessLocaleChangesNothing) {
    // The formatter below is built without a locale name and so takes ICU's default. Fixing that
    // default to en_US is what makes the English column the right one to compare with.
    IcuLocaleScope icu("en_US");
    testing::TemporaryFolder folder;
    // Copied into a string at once, since a later setlocale call may overwrite the text that the
    // returned pointer leads to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool german = setGermanProcessLocale(folder);
    if (german) {
        // Shows that the switch took hold. With a decimal comma in force, any number written
        // through the C library's locale would read "1,5" where the table expects "1.5".
        EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    } else {
        std::cerr << "no German locale here; the table runs under C.UTF-8\n";
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    }
    ValueFormatter formatter(SizeUnit::automatic, {}, "UTC");
    for (const Row& row : valueRows())
        EXPECT_EQ(formatter.text(row.value, row.column), row.english) << row.what;
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    std::setlocale(LC_ALL, saved.c_str());
    ::unsetenv("LOCPATH");
}

TEST(ValueFormatter, SizeFormatSetting) {
    struct Case {
        std::optional<PreferenceValue> value;
        SizeUnit unit;
    };
    // The stored number picks the unit: 0 is automatic, 2 is KB and 3 is MB, and a number stored
    // as text counts as well. An absent value and numbers outside the range, such as 5 and -1,
    // fall back to automatic.
    const Case cases[] = {
        {std::nullopt, SizeUnit::automatic},        {PreferenceValue(0), SizeUnit::automatic},
        {PreferenceValue(3), SizeUnit::mb},         {PreferenceValue(5), SizeUnit::automatic},
        {PreferenceValue(-1), SizeUnit::automatic}, {PreferenceValue("2"), SizeUnit::kb}};
    for (const Case& c : cases) {
        PreferenceValue::Dictionary values;
        // For nullopt the key is left out altogether, which tests a setting that was never stored.
        if (c.value) values["SizeFormat"] = *c.value;
        EXPECT_EQ(ValueFormatter::sizeUnitSetting(*Preferences::inMemory(values)), c.unit);
    }
}

}  // namespace
}  // namespace kel
