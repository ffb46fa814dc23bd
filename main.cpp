#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "startup.h"

namespace {

// Each of the HTTP server's worker threads would otherwise get a malloc
// arena of its own and keep the memory its largest request freed, so a
// desktop process that idles at 15 MiB sat at 60-70 MiB after a day's use.
// Two arenas are plenty for a one-user server.
void LimitMallocArenas() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    LimitMallocArenas();
    std::vector<std::string> args(argv + 1, argv + argc);
    return orlix::shell::Run(argv[0], args);
}
