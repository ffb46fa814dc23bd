#pragma once
// Helpers for looking inside produced workbooks and for building damaged or
// unusual ones from the built-in templates.
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "internal/workbook/workbook.h"

namespace orlix::xlsx::testing {

std::string TemplateBytes(std::string_view name);
orlix::xlsx::Workbook OpenTemplate(std::string_view name);

// The raw bytes of one package part ("" when absent).
std::string PartOf(const std::string& xlsx, std::string_view part);
bool HasPart(const std::string& xlsx, std::string_view part);
std::unique_ptr<pugi::xml_document> XmlPartOf(const std::string& xlsx, std::string_view part);

// The package with one part replaced (or added).
std::string WithPart(const std::string& xlsx, std::string_view part, std::string_view content);

// The saved bytes, failing the test when saving fails.
std::string Saved(const orlix::xlsx::Workbook& workbook);

// A private temporary folder removed at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace orlix::xlsx::testing
