// Which administrators still sign in with the password every copy of the
// manual prints. Checked at every ledger page for the banner, so each
// stored hash is tested against it once and the answer remembered: a
// password change writes a new hash.
#include <map>
#include <mutex>

#include "internal/core/password.h"
#include "internal/db/seed.h"
#include "internal/repository/usuarios_repository.h"

namespace orlix::repository {
namespace {

bool IsInitialPasswordHash(const std::string& hash) {
    static std::mutex mu;
    static std::map<std::string, bool> known;
    {
        std::lock_guard lock(mu);
        if (auto it = known.find(hash); it != known.end()) return it->second;
    }
    bool matches = CheckPassword(hash, db::kBuiltInAdminPassword);
    std::lock_guard lock(mu);
    if (known.size() > 64) known.clear();  // hashes of accounts long changed
    known[hash] = matches;
    return matches;
}

}  // namespace

Expected<std::vector<std::string>> UsuariosRepository::AdminsWithInitialPassword() {
    std::vector<std::pair<std::string, std::string>> admins;  // login, hash
    {
        auto lease = holder_.Use();
        TRY(lease->Query("SELECT usuario, senha FROM usuarios WHERE perfil = 'admin' AND ativo = 1 ORDER BY id", {},
                         [&](const db::Row& row) -> Status {
                             admins.emplace_back(row.Text(0), row.Text(1));
                             return Ok();
                         }));
    }
    std::vector<std::string> out;
    for (const auto& [login, hash] : admins)
        if (IsInitialPasswordHash(hash)) out.push_back(login);
    return out;
}

}  // namespace orlix::repository
