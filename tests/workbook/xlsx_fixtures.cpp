/*
 * Reads, alters and saves xlsx packages for tests, with gtest recording what goes wrong. Workbooks
 * travel between the helpers as whole zip files held in strings, so the output of TemplateBytes,
 * Saved or WithPart can go straight into PartOf, HasPart, XmlPartOf or another WithPart.
 * EXPECT_TRUE marks the test failed but does not stop it, which is why the helpers have fallback
 * values to return.
 */
#include "xlsx_fixtures.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "internal/assets/spreadsheets.h"
#include "internal/workbook/zip_io.h"

namespace orlix::xlsx::testing {

std::string TemplateBytes(std::string_view name) {
    auto bytes = orlix::assets::OpenSpreadsheetReader(name);
    EXPECT_TRUE(bytes) << bytes.error().message;
    return bytes ? *bytes : std::string();
}

orlix::xlsx::Workbook OpenTemplate(std::string_view name) {
    auto workbook = Workbook::OpenBytes(TemplateBytes(name));
    EXPECT_TRUE(workbook) << workbook.error().message;
    return workbook ? std::move(*workbook) : Workbook::NewEmpty();
}

std::string PartOf(const std::string& xlsx, std::string_view part) {
    auto entries = detail::ReadZip(xlsx);
    EXPECT_TRUE(entries) << entries.error().message;
    if (!entries) return {};
    for (const auto& entry : *entries)
        if (entry.name == part) return entry.data;
    // A missing part is not a test failure here and looks the same as an empty one; HasPart tells
    // the two apart.
    return {};
}

bool HasPart(const std::string& xlsx, std::string_view part) {
    auto entries = detail::ReadZip(xlsx);
    // An unreadable package counts as lacking the part, with no test failure recorded.
    if (!entries) return false;
    for (const auto& entry : *entries)
        if (entry.name == part) return true;
    return false;
}

std::unique_ptr<pugi::xml_document> XmlPartOf(const std::string& xlsx, std::string_view part) {
    auto doc = std::make_unique<pugi::xml_document>();
    std::string bytes = PartOf(xlsx, part);
    // parse_ws_pcdata keeps text nodes made only of spaces, which parse_default alone drops. An
    // absent part arrives as an empty string, which has no document element, so the expectation
    // fails. load_buffer copies its input, so the document outlives the local string.
    EXPECT_TRUE(doc->load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata))
        << "part " << part;
    return doc;
}

std::string WithPart(const std::string& xlsx, std::string_view part, std::string_view content) {
    auto entries = detail::ReadZip(xlsx);
    EXPECT_TRUE(entries);
    std::vector<detail::ZipEntryView> views;
    bool replaced = false;
    for (const auto& entry : *entries) {
        bool match = entry.name == part;
        replaced = replaced || match;
        // Entries keep their order, and if several share the name, each gets the new content.
        views.push_back({entry.name, match ? content : std::string_view(entry.data)});
    }
    if (!replaced) views.push_back({part, content});
    auto written = detail::WriteZip(views);
    EXPECT_TRUE(written);
    return written ? *written : std::string();
}

std::string Saved(const orlix::xlsx::Workbook& workbook) {
    auto bytes = workbook.SaveBytes();
    EXPECT_TRUE(bytes) << bytes.error().message;
    return bytes ? *bytes : std::string();
}

}  // namespace orlix::xlsx::testing
