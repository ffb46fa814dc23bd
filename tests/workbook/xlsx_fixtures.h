#pragma once
// Helpers for looking inside produced workbooks and for building damaged or
// unusual ones from the built-in templates.
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "internal/workbook/workbook.h"
#include "tests/support/temp_dir.h"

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

using orlix::testing::TempDir;

}  // namespace orlix::xlsx::testing
