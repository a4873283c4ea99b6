// Names and paths as the window shows them. A file's name is chosen by
// whoever made the file, so it may hold characters that change how the text
// around them shows: a bidirectional override (U+202E) makes "evil" +
// U+202E + "txt.exe" read "evilexe.txt". The window writes each of them
// out as the command line does ("\u202E"), a visible mark in its place, in
// every cell, title and question, so a name shows its characters in their
// order. A name put into a title or a question is also cut in the middle
// when it is very long, so no name can push a dialog's buttons off screen.
// Pure; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kel {

// The most characters of a name shown in a title or a question.
inline constexpr size_t kMostShownNameCharacters = 80;

// UTF-8 text with every bidirectional formatting character and Unicode
// line or paragraph separator written out ("\u202E", "\u2028").
std::string visibleFormatting(std::string_view utf8);

// visibleFormatting, then cut to at most `most` characters: the start and
// the end kept, "…" between them.
std::string shownName(std::string_view utf8, size_t most = kMostShownNameCharacters);

}  // namespace kel
