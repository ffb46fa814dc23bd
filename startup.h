#pragma once
#include <string>
#include <vector>

namespace orlix::shell {
// The whole start-up; returns the process exit status.
int Run(const std::string& program, const std::vector<std::string>& args);
}  // namespace orlix::shell
