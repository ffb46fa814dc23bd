#pragma once
// OFX statements (1.x SGML, usually Latin-1, and 2.x XML) read through libofx.
#include <string>

#include "internal/bank/statement.h"

namespace orlix::bank {

// The lines of the OFX file at `path`, numbered (NumberLines). A file that
// is not OFX, stops before its end, is not text or holds no line is a
// problem, never a partial statement.
StatementRead ReadOfxFile(const std::string& path);

// Whether the bytes look like an OFX file at all (the upload picks its
// reader by this, not by the file name).
bool LooksLikeOfx(std::string_view bytes);

}  // namespace orlix::bank
