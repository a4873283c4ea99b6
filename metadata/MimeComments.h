// The descriptions of MIME types ("JPEG image", "Perl script") as the
// shared MIME database gives them: the <comment> elements of the per-type
// files `<media>/<subtype>.xml` that update-mime-database writes into each
// of its folders, in the user's language where the file has it, else the
// untranslated (English) one. The user's languages are the desktop's: the
// first set of LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
//
// Plain functions over their arguments and the environment; safe from any
// thread (the environment is only read).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kel::mime {

// The language tags to look for, best first, for a locale list such as
// LANGUAGE's "pt_BR:pt" or LANG's "de_DE.UTF-8@euro" (its variants
// "de_DE@euro", "de_DE", "de@euro", "de"). "C" and "POSIX" end the list:
// from there on the untranslated text is wanted.
std::vector<std::string> languagesOf(std::string_view locales);

// The same for the process's environment.
std::vector<std::string> userLanguages();

// The comment of the type that the XML text `document` describes, in the
// first of `languages` it offers, else its comment without a language.
// Nothing when it has neither.
std::optional<std::string> commentOfTypeFile(std::string_view document,
                                             const std::vector<std::string>& languages);

// The comments of every type described under `mimeFolder` (a folder such as
// /usr/share/mime), added to `comments` by type name where it holds none
// yet, so that folders read earlier take precedence. A folder or file that
// can't be read adds nothing.
void readComments(const std::string& mimeFolder, const std::vector<std::string>& languages,
                  std::unordered_map<std::string, std::string>& comments);

}  // namespace kel::mime
