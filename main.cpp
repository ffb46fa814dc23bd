#include <string>
#include <vector>

#include "startup.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return orlix::shell::Run(argv[0], args);
}
