#pragma once
// Cell text in the file format cannot hold most control characters; they are
// written as "_xHHHH_", and a literal text of that shape gets its underscore
// escaped as "_x005F_" so that it reads back unchanged.
#include <string>
#include <string_view>

namespace orlix::xlsx::detail {

std::string EscapeCellText(std::string_view text);
std::string UnescapeCellText(std::string_view text);

}  // namespace orlix::xlsx::detail
