#pragma once
// Interface texts in Portuguese ("pt", the default and the fallback), English
// ("en") and Spanish ("es"), looked up by key.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "internal/i18n/php_array.h"

namespace orlix::i18n {

// Placeholder values by name; a text refers to them as ":name".
using Params = std::map<std::string, std::string, std::less<>>;

// Folder in the working directory whose pt.php, en.php and es.php add to and
// override the built-in texts, so wording can be corrected without a rebuild.
inline constexpr std::string_view kOverrideFolder = "lang";

// Fills the process-wide dictionaries from the built-in files and the override
// folder. Meant to run once at start, before any lookup; running it again
// replaces the dictionaries as a whole.
void LoadDictionaries(std::string_view overrideFolder = kOverrideFolder);

// The text of key in lang. An unknown language reads as "pt"; a key the
// language lacks is taken from "pt"; a key found nowhere, or found with an
// empty text, yields the key itself.
std::string T(std::string_view lang, std::string_view key);

// The same, with every ":name" of params replaced by its value.
std::string T(std::string_view lang, std::string_view key, const Params& params);

}  // namespace orlix::i18n
