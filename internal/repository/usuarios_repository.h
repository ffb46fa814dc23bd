#pragma once
// User accounts (table usuarios) with bcrypt password hashes. Every operation
// fetches the database handle from the holder; none keeps one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/core/expected.h"
#include "internal/db/holder.h"
#include "internal/models/records.h"

namespace orlix::repository {

// Messages the password change can fail with; callers tell the outcomes
// apart by them.
inline constexpr std::string_view kErrUsuarioNaoEncontrado = "usuário não encontrado";
inline constexpr std::string_view kErrSenhaAtualIncorreta = "a senha atual informada está incorreta";
inline constexpr std::string_view kErrNovaSenhaCurta = "a nova senha deve ter no mínimo 4 caracteres";
// The one shortest password, for new accounts, changed passwords and the
// password change alike (the message above names it).
inline constexpr size_t kMinPasswordLength = 4;
// Saving or deleting an account may never leave no active administrator.
inline constexpr std::string_view kErrUltimoAdministrador =
    "o último administrador ativo não pode ser rebaixado, desativado nem excluído";

class UsuariosRepository {
public:
    explicit UsuariosRepository(db::Holder& holder) : holder_(holder) {}

    // All users by id, without their hashes.
    Expected<std::vector<models::Usuario>> GetUsuarios();
    // One user with the hash; an error when absent.
    Expected<models::Usuario> GetUsuarioByID(int64_t id);
    // Exact, case-sensitive login match, with the hash; an error when absent.
    Expected<models::Usuario> GetUsuarioByUsername(const std::string& login);
    // The user when the login exists, is active and the password matches.
    Expected<models::Usuario> Authenticate(const std::string& login, const std::string& password);
    // The user whose id AND login match and who is active; what a session
    // cookie must still name to be honoured (ids come back after a restore
    // or a cleanup, logins disambiguate).
    Expected<models::Usuario> GetActiveUser(int64_t id, const std::string& login);
    // Logins of the active administrators whose password is still the
    // built-in initial one.
    Expected<std::vector<std::string>> AdminsWithInitialPassword();

    // Inserts (ID <= 0) or updates. An empty password keeps the stored one on
    // update and is refused on insert; a shorter one than kMinPasswordLength
    // is refused (kErrNovaSenhaCurta). A new password ends the user's
    // sessions, as ChangePassword does.
    Status SaveUsuario(const models::Usuario& user, const std::string& password);
    Status ChangePassword(int64_t id, const std::string& currentPassword, const std::string& newPassword);
    Status DeleteUsuario(int64_t id);
    // Ends every session of the user, in every browser, by raising the
    // account's session version (a password change raises it too).
    Status EndAllSessions(int64_t id);

private:
    db::Holder& holder_;
};

}  // namespace orlix::repository
