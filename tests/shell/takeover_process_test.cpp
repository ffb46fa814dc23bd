// Two real processes and one port: the newer instance takes the port over
// from the earlier one, and falls back to the next free port when something
// else holds it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "tests/shell/live.h"

namespace orlix::testing {
namespace {

// Plays out what happens when orlix starts on a port that is already in use. The port is held
// either by an earlier Instance, which is asked to end, or by HeldPort sockets, which never answer
// and so send the program on to the following ports. PingPid tells which process is answering, and
// the log on stderr shows the path that was taken.
long PingPid(int port) {
    httplib::Client cli("127.0.0.1", port);
    cli.set_connection_timeout(1, 0);
    auto res = cli.Get("/api/ping");
    if (!res || res->status != 200) return -1;
    return nlohmann::json::parse(res->body).at("pid").get<long>();
}

std::string Address(int port) { return "http://localhost:" + std::to_string(port) + "/login"; }

TEST(Takeover, NewerInstanceEndsTheEarlierOneAndTakesItsPort) {
    int port = FreePort();
    std::string p = std::to_string(port);
    Instance earlier(p);
    ASSERT_TRUE(earlier.process->WaitForPing(port)) << earlier.process->Stderr();

    // Started while the earlier one still serves the port; the wait below sees that one end with
    // status 0.
    Instance newer(p);
    EXPECT_EQ(earlier.process->Wait(10000), 0);
    EXPECT_EQ(CountOccurrences(earlier.process->Stderr(), "Encerrando aplicativo..."), 1u);
    // An answer alone would not do, since it could come from the earlier process; the pid must be
    // the new one. Until then PingPid gives the old pid or -1, and the polling goes on.
    ASSERT_TRUE(WaitUntil([&] { return PingPid(port) == newer.process->pid(); }, std::chrono::seconds(10)))
        << newer.process->Stderr();

    std::string log = newer.process->Stderr();
    // The system's own error text stands between this "(" and the ")" of the next check and is
    // left out of the comparison.
    EXPECT_NE(log.find("Aviso: A porta " + p + " já está em uso ("), std::string::npos) << log;
    EXPECT_NE(log.find("). Verificando se é outra instância do Orlix..."), std::string::npos) << log;
    EXPECT_NE(log.find("Detectada instância anterior do Orlix rodando na porta " + p + " (PID " +
                       std::to_string(earlier.process->pid()) + "). Solicitando encerramento..."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("✔ Instância anterior encerrada com sucesso. Porta " + p + " liberada!"), std::string::npos)
        << log;
    EXPECT_NE(newer.process->Stdout().find(Address(port)), std::string::npos);
}

TEST(Takeover, AForeignListenerSendsTheNewInstanceToTheNextPort) {
    // The successor is free as well, so the first fallback is known in advance to be port + 1.
    int port = FreePortRun(1);
    ASSERT_GT(port, 0);
    HeldPort foreign(port);
    ASSERT_TRUE(foreign.held());

    Instance orlix(std::to_string(port));
    ASSERT_TRUE(orlix.process->WaitForPing(port + 1)) << orlix.process->Stderr();
    std::string log = orlix.process->Stderr();
    // A listener that does not answer the ping must not be mistaken for an earlier orlix.
    EXPECT_EQ(log.find("Detectada instância anterior"), std::string::npos) << log;
    EXPECT_NE(log.find("Procurando próxima porta disponível..."), std::string::npos) << log;
    EXPECT_NE(log.find("✔ Utilizando porta alternativa disponível: " + std::to_string(port + 1)), std::string::npos)
        << log;
    EXPECT_NE(orlix.process->Stdout().find(Address(port + 1)), std::string::npos);
}

TEST(Takeover, AllFiftyFallbackPortsTakenIsFatalNamingBothEnds) {
    int base = FreePortRun(50);
    ASSERT_GT(base, 0);
    std::vector<std::unique_ptr<HeldPort>> held;
    // Holds 51 ports, the requested one and its fifty fallbacks. With base 20000 that is 20000 to
    // 20050.
    for (int p = base; p <= base + 50; ++p) {
        held.push_back(std::make_unique<HeldPort>(p));
        ASSERT_TRUE(held.back()->held()) << p;
    }

    Instance orlix(std::to_string(base));
    EXPECT_EQ(orlix.process->Wait(15000), 1);
    // The range names both ends, but the bind error is the one for the requested port. The
    // system's wording after "bind: " is not compared.
    std::string expected = "Erro ao inicializar porta de rede: não foi possível encontrar nenhuma porta livre entre " +
                           std::to_string(base) + " e " + std::to_string(base + 50) + ": listen tcp 127.0.0.1:" +
                           std::to_string(base) + ": bind: ";
    EXPECT_NE(orlix.process->Stderr().find(expected), std::string::npos) << orlix.process->Stderr();
    // The banner must not offer an address that nobody serves.
    EXPECT_EQ(orlix.process->Stdout().find("Janela da aplicação"), std::string::npos);
}

}  // namespace
}  // namespace orlix::testing
