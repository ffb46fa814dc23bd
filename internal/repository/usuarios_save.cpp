// Writing users: insert, update, password change and deletion. Hashing runs
// before the database handle is taken, so a slow bcrypt never holds off a
// restore.
#include <optional>

#include "internal/core/clock.h"
#include "internal/core/password.h"
#include "internal/repository/usuarios_query.h"
#include "internal/repository/usuarios_repository.h"

namespace orlix::repository {

namespace {

std::string LocalNow() { return core::LocalNowText("%Y-%m-%d %H:%M:%S"); }

}  // namespace

namespace {

// Run inside the transaction of a change: without an active administrator
// nobody could manage accounts and /register would open to anyone. A failed
// count refuses too.
Status KeepsAnAdministrator(db::Connection& conn) {
    int64_t admins = TRY(conn.QueryInt("SELECT COUNT(*) FROM usuarios WHERE perfil = 'admin' AND ativo = 1"));
    if (admins < 1) return Error(ErrorCode::Refused, std::string(kErrUltimoAdministrador));
    return Ok();
}

}  // namespace

Status UsuariosRepository::SaveUsuario(const models::Usuario& u, const std::string& password) {
    if (!password.empty() && password.size() < kMinPasswordLength) return Error(ErrorCode::InvalidInput, std::string(kErrNovaSenhaCurta));
    if (u.ID <= 0) {
        if (password.empty()) return Error("a senha é obrigatória para novos usuários");
        std::string hash = TRY(HashPassword(password));
        auto lease = holder_.Use();
        return lease->Exec(
            "INSERT INTO usuarios (nome, usuario, senha, perfil, ativo, datacadastro) VALUES (?, ?, ?, ?, ?, ?)",
            {u.Nome, u.Usuario, hash, u.Perfil, u.Ativo, LocalNow()});
    }
    std::string hash;
    if (!password.empty()) hash = TRY(HashPassword(password));
    auto lease = holder_.Use();
    return lease->Transaction([&](db::Connection& conn) -> Status {
        if (hash.empty())
            TRY(conn.Exec("UPDATE usuarios SET nome = ?, usuario = ?, perfil = ?, ativo = ? WHERE id = ?",
                          {u.Nome, u.Usuario, u.Perfil, u.Ativo, u.ID}));
        else
            TRY(conn.Exec("UPDATE usuarios SET nome = ?, usuario = ?, senha = ?, perfil = ?, ativo = ?, "
                          "versao_sessao = versao_sessao + 1 WHERE id = ?",
                          {u.Nome, u.Usuario, hash, u.Perfil, u.Ativo, u.ID}));
        return KeepsAnAdministrator(conn);
    });
}

Status UsuariosRepository::ChangePassword(int64_t id, const std::string& currentPassword,
                                          const std::string& newPassword) {
    auto found = TRY(detail::QueryOneUsuario(holder_, "id = ?", {id}));
    if (!found) return Error(ErrorCode::NotFound, std::string(kErrUsuarioNaoEncontrado));
    if (!CheckPassword(found->Senha, currentPassword)) return Error(ErrorCode::Refused, std::string(kErrSenhaAtualIncorreta));
    if (newPassword.size() < kMinPasswordLength) return Error(ErrorCode::InvalidInput, std::string(kErrNovaSenhaCurta));
    std::string hash = TRY(HashPassword(newPassword));
    auto lease = holder_.Use();
    // Whoever learnt the old password may hold a session made with it.
    return lease->Exec("UPDATE usuarios SET senha = ?, versao_sessao = versao_sessao + 1 WHERE id = ?", {hash, id});
}

Status UsuariosRepository::EndAllSessions(int64_t id) {
    auto lease = holder_.Use();
    return lease->Exec("UPDATE usuarios SET versao_sessao = versao_sessao + 1 WHERE id = ?", {id});
}

Status UsuariosRepository::DeleteUsuario(int64_t id) {
    auto lease = holder_.Use();
    return lease->Transaction([&](db::Connection& conn) -> Status {
        TRY(conn.Exec("DELETE FROM usuarios WHERE id = ?", {id}));
        return KeepsAnAdministrator(conn);
    });
}

}  // namespace orlix::repository
