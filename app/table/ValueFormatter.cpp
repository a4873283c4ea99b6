/*
 * Turns cell values into display text and holds the one formatter the process shares. makeShared
 * and shared do their setup through the same once flag, so whichever runs first fixes the unit for
 * the rest of the run, and a later makeShared changes nothing.
 */
#include "app/table/ValueFormatter.h"

#include <unicode/locid.h>

#include "model/Column.h"

#include <memory>
#include <mutex>

namespace kel {

namespace {

std::once_flag sharedOnce;
std::unique_ptr<ValueFormatter> sharedFormatter;

}  // namespace

ValueFormatter::ValueFormatter(SizeUnit unit)
    : bytes_(ByteCountText::forLocale(unit, icu::Locale::getDefault().getName())) {}

SizeUnit ValueFormatter::sizeUnitFromNumber(int64_t number) {
    // Keeps the cast within 0 to 4: both -1 and 5 become automatic.
    if (number < 0 || number > 4) return SizeUnit::automatic;
    return static_cast<SizeUnit>(number);
}

SizeUnit ValueFormatter::sizeUnitSetting(const Preferences& preferences) {
    if (!preferences.contains("SizeFormat")) return SizeUnit::automatic;
    return sizeUnitFromNumber(preferences.integer("SizeFormat"));
}

void ValueFormatter::makeShared(const Preferences& preferences) {
    std::call_once(sharedOnce, [&] {
        sharedFormatter = std::make_unique<ValueFormatter>(sizeUnitSetting(preferences));
    });
}

std::string ValueFormatter::text(const std::optional<CellValue>& value, ColumnID column) const {
    if (!value) return {};
    if (ColumnRegistry::valueType(column) == ColumnValueType::bytes) {
        // A value in a bytes column that has no integer form falls through to its plain text.
        if (auto bytes = value->intValue()) return byteCountText(*bytes);
    }
    return value->textForm();
}

const ValueFormatter& ValueFormatter::shared() {
    std::call_once(sharedOnce, [] {
        auto preferences = Preferences::open(Preferences::defaultPath());
        sharedFormatter = std::make_unique<ValueFormatter>(sizeUnitSetting(*preferences));
    });
    return *sharedFormatter;
}

}  // namespace kel
