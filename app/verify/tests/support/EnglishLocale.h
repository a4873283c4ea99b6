// ICU's default locale set to en_US while an object lives, so that counts
// and durations read as the tests expect; the previous default comes back
// after.
#pragma once

#include <unicode/locid.h>

namespace kel::testing {

class EnglishLocale {
  public:
    EnglishLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    ~EnglishLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }
    EnglishLocale(const EnglishLocale&) = delete;
    EnglishLocale& operator=(const EnglishLocale&) = delete;

  private:
    icu::Locale saved_ = icu::Locale::getDefault();
};

}  // namespace kel::testing
