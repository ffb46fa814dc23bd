// Reading users and checking their passwords.
#include "internal/repository/usuarios_repository.h"

#include <cctype>
#include <optional>

#include "internal/core/password.h"
#include "internal/repository/usuarios_query.h"

namespace orlix::repository {
namespace {

constexpr std::string_view kColumns = "id, nome, usuario, senha, perfil, ativo, datacadastro, versao_sessao";

// Only the stored "YYYY-MM-DD HH:MM:SS" form is a creation time; any other
// text (the RFC 3339 form a date column reads back as) counts as unknown.
std::string CadastroText(const std::string& text) {
    static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != kShape.size()) return "";
    for (size_t i = 0; i < kShape.size(); ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return "";
    }
    return text;
}

models::Usuario ReadUsuario(const db::Row& row, bool withHash) {
    models::Usuario u;
    u.ID = row.Int(0);
    u.Nome = row.Text(1);
    u.Usuario = row.Text(2);
    if (withHash) u.Senha = row.Text(3);
    u.Perfil = row.Text(4);
    u.Ativo = row.Int(5);
    u.DataCadastro = CadastroText(row.Text(6));
    u.VersaoSessao = row.Int(7);
    return u;
}

// A hash of the same cost as the stored ones that no password is expected
// to match, checked in place of a missing account's.
const std::string& UnusedHash() {
    static const std::string hash = HashPassword("orlix: no account has this password").value_or("");
    return hash;
}

}  // namespace

namespace detail {
Expected<std::optional<models::Usuario>> QueryOneUsuario(db::Holder& holder, const std::string& where,
                                                         const db::Args& args) {
    std::optional<models::Usuario> found;
    auto lease = holder.Use();
    std::string sql = "SELECT " + std::string(kColumns) + " FROM usuarios WHERE " + where + " LIMIT 1";
    TRY(lease->Query(sql, args, [&](const db::Row& row) -> Status {
        found = ReadUsuario(row, true);
        return Ok();
    }));
    return found;
}
}  // namespace detail

Expected<std::vector<models::Usuario>> UsuariosRepository::GetUsuarios() {
    std::vector<models::Usuario> users;
    auto lease = holder_.Use();
    std::string sql = "SELECT " + std::string(kColumns) + " FROM usuarios ORDER BY id ASC";
    TRY(lease->Query(sql, {}, [&](const db::Row& row) -> Status {
        users.push_back(ReadUsuario(row, false));
        return Ok();
    }));
    return users;
}

Expected<models::Usuario> UsuariosRepository::GetUsuarioByID(int64_t id) {
    auto found = TRY(detail::QueryOneUsuario(holder_, "id = ?", {id}));
    if (!found) return Error(ErrorCode::NotFound, std::string(kErrUsuarioNaoEncontrado));
    return *found;
}

Expected<models::Usuario> UsuariosRepository::GetUsuarioByUsername(const std::string& login) {
    auto found = TRY(detail::QueryOneUsuario(holder_, "usuario = ?", {login}));
    if (!found) return Error(ErrorCode::NotFound, std::string(kErrUsuarioNaoEncontrado));
    return *found;
}

Expected<models::Usuario> UsuariosRepository::GetActiveUser(int64_t id, const std::string& login) {
    auto found = TRY(detail::QueryOneUsuario(holder_, "id = ? AND usuario = ? AND ativo = 1", {id, login}));
    if (!found) return Error(ErrorCode::NotFound, std::string(kErrUsuarioNaoEncontrado));
    return *found;
}

Expected<models::Usuario> UsuariosRepository::Authenticate(const std::string& login, const std::string& password) {
    auto found = TRY(detail::QueryOneUsuario(holder_, "usuario = ?", {login}));
    // Every attempt spends one hash check, so the answer's time does not
    // tell which logins exist or are active.
    bool matches = CheckPassword(found ? found->Senha : UnusedHash(), password);
    if (!found) return Error("usuário ou senha inválidos");
    if (found->Ativo != 1) return Error("usuário inativo no sistema");
    if (!matches) return Error("usuário ou senha inválidos");
    return *found;
}

}  // namespace orlix::repository
