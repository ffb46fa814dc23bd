#pragma once
// Records the statements this process's SQLite connections step, with their
// bound values written in: what a request really asked of the database.
#include <functional>
#include <string>
#include <vector>

namespace orlix::testing {

using Statements = std::vector<std::string>;

// Makes every connection this process opens from now on traceable. A
// connection opened before this call is never seen, so callers make it before
// the program's code opens any.
void TraceEveryNewConnection();

// Records every statement that traceable connections step while `work` runs
// (not those SQLite runs inside another: a trigger's, or the search index's).
Statements CaptureStatements(const std::function<void()>& work);

}  // namespace orlix::testing
