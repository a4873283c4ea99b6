#include "cli/NumberText.h"

#include "app/automation/ReportSentences.h"
#include "model/ByteSize.h"

namespace kel::cli {

std::string groupedDigits(int64_t value) {
    // Unsigned, so that the most negative value has a magnitude too.
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

std::string byteCountText(int64_t bytes) {
    return ByteSize::format(bytes);
}

const NumberTexts& toolNumbers() {
    static const NumberTexts numbers{&groupedDigits, &byteCountText};
    return numbers;
}

std::string countText(int64_t count, const char* singular, const char* plural) {
    return groupedDigits(count) + " " + (count == 1 ? singular : plural);
}

}  // namespace kel::cli
