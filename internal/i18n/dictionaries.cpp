#include <array>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <sstream>

#include "embedded/i18n_lang.h"
#include "internal/i18n/i18n.h"
#include "internal/core/ascii.h"

namespace orlix::i18n {
namespace {

constexpr std::string_view kDefaultLang = "pt";
constexpr std::array<std::string_view, 3> kLangs = {"pt", "en", "es"};

// Written once at start, read by every request thread.
std::shared_mutex gMutex;
std::map<std::string, Dictionary, std::less<>> gDictionaries;

Dictionary ParseBuiltIn(std::string_view lang) {
    const std::string name = std::string(lang) + ".php";
    const EmbeddedFile* file = embedded::i18n_lang().Find(name);
    if (file == nullptr) return {};
    std::istringstream in{std::string(file->data)};
    return parsePHPArray(in);
}

// Disk entries win; built-in keys the disk file lacks stay.
void ApplyOverride(std::string_view folder, std::string_view lang, Dictionary& dict) {
    const std::filesystem::path path =
        std::filesystem::path(folder) / (std::string(lang) + ".php");
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return;
    for (auto& [key, value] : parsePHPArray(in)) dict.insert_or_assign(key, std::move(value));
}

std::string_view NormaliseLang(std::string_view lang, std::string& lowered) {
    lowered = core::AsciiLowered(lang);
    for (std::string_view known : kLangs)
        if (lowered == known) return known;
    return kDefaultLang;
}

const std::string* Find(std::string_view lang, std::string_view key) {
    const auto dict = gDictionaries.find(lang);
    if (dict == gDictionaries.end()) return nullptr;
    const auto entry = dict->second.find(key);
    return entry == dict->second.end() ? nullptr : &entry->second;
}

// The longest name that follows the colon at text[pos], or nullptr.
const Params::value_type* MatchPlaceholder(std::string_view text, std::size_t pos,
                                           const Params& params) {
    const std::string_view rest = text.substr(pos + 1);
    const Params::value_type* best = nullptr;
    for (const auto& entry : params) {
        if (entry.first.empty() || !rest.starts_with(entry.first)) continue;
        if (best == nullptr || entry.first.size() > best->first.size()) best = &entry;
    }
    return best;
}

// One pass over the text: a value that itself contains ":name" is written as
// it is and never substituted again, so the result does not depend on the
// order of the placeholders.
std::string ApplyPlaceholders(std::string_view text, const Params& params) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t colon = text.find(':', pos);
        if (colon == std::string_view::npos) break;
        out.append(text.substr(pos, colon - pos));
        if (const auto* match = MatchPlaceholder(text, colon, params)) {
            out.append(match->second);
            pos = colon + 1 + match->first.size();
        } else {
            out.push_back(':');
            pos = colon + 1;
        }
    }
    if (pos < text.size()) out.append(text.substr(pos));
    return out;
}

}  // namespace

void LoadDictionaries(std::string_view overrideFolder) {
    std::unique_lock lock(gMutex);
    gDictionaries.clear();
    for (std::string_view lang : kLangs) {
        Dictionary dict = ParseBuiltIn(lang);
        ApplyOverride(overrideFolder, lang, dict);
        gDictionaries.insert_or_assign(std::string(lang), std::move(dict));
    }
}

std::string T(std::string_view lang, std::string_view key) {
    std::string lowered;
    const std::string_view code = NormaliseLang(lang, lowered);
    std::shared_lock lock(gMutex);
    const std::string* text = Find(code, key);
    if (text == nullptr) text = Find(kDefaultLang, key);
    // An empty text in the requested language is not filled from "pt".
    if (text == nullptr || text->empty()) return std::string(key);
    return *text;
}

std::string T(std::string_view lang, std::string_view key, const Params& params) {
    return ApplyPlaceholders(T(lang, key), params);
}

}  // namespace orlix::i18n
