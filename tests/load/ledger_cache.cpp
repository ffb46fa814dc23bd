#include "tests/load/ledger_cache.h"

#include <unistd.h>

#include <filesystem>

#include "tests/support/process.h"

namespace orlix::testing {
namespace fs = std::filesystem;

CachedLedger EnsureGeneratedLedger(const std::string& generator, const std::string& cachePath, long long entries) {
    std::error_code ec;
    if (!fs::exists(generator)) return {"", "gerador ausente: " + generator};
    if (fs::exists(cachePath, ec) && fs::last_write_time(cachePath, ec) >= fs::last_write_time(generator, ec))
        return {cachePath, ""};
    // Made under a name of its own and renamed, so a run cut short never
    // leaves a half-written file under the kept name.
    const std::string scratch = cachePath + ".gerando-" + std::to_string(::getpid());
    OrlixProcess gen(generator, {scratch, std::to_string(entries)}, {}, "");
    const int status = gen.Wait(600000);
    if (status != 0) {
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(scratch + suffix, ec);
        return {"", "gerador falhou (" + std::to_string(status) + "): " + gen.Stderr()};
    }
    fs::rename(scratch, cachePath, ec);
    if (ec) return {"", "não renomeou " + scratch + ": " + ec.message()};
    return {cachePath, ""};
}

}  // namespace orlix::testing
