#pragma once
// Reader for the dictionary files: a small subset of PHP array syntax with one
// `'key' => 'value',` entry per line. Kept free of other project code so the
// fuzz build can compile it on its own.
#include <functional>
#include <istream>
#include <map>
#include <string>

namespace orlix::i18n {

// Key to translated text.
using Dictionary = std::map<std::string, std::string, std::less<>>;

// Lines longer than this end the reading; the entries before them are kept.
inline constexpr std::size_t kMaxDictionaryLine = 64 * 1024;

// Never fails: an unreadable stream yields what was read so far, a null
// stream an empty dictionary. A later line with the same key wins.
Dictionary parsePHPArray(std::istream* in);
Dictionary parsePHPArray(std::istream& in);

}  // namespace orlix::i18n
