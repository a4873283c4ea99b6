/*
 * Formats byte sizes and counts by delegating to the model's formatters.
 */
#include "cli/NumberText.h"

#include "model/ByteSize.h"
#include "model/NumberText.h"
#include "usecases/ReportSentences.h"

namespace kel::cli {

std::string byteCountText(int64_t bytes) {
    return ByteSize::format(bytes);
}

const NumberTexts& toolNumbers() {
    static const NumberTexts numbers{&groupedDigits, &byteCountText};
    return numbers;
}

// Only exactly 1 takes the singular; 0 gives "0 items".
std::string countText(int64_t count, const char* singular, const char* plural) {
    return groupedDigits(count) + " " + (count == 1 ? singular : plural);
}

}  // namespace kel::cli
