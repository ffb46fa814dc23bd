// The built program started for real: banner, created files, the port and
// kiosk settings from flags and environment.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/shell/live.h"

namespace orlix::testing {
namespace {

// Starts the built program and checks what it prints and creates on the way up. Both tests wait
// for a ping before reading stdout, so the banner is compared only once the server answers. One
// looks at the banner and the files made in the working directory, the other runs through mixes of
// flags and environment. These constants are the banner lines they look for.
const std::string kRule(55, '=');
const std::string kMaximised = "🖥️  Modo: Maximizada com Barra de Tarefas visível";
const std::string kKiosk = "🖥️  Modo: Quiosque / Tela Cheia (--kiosk)";

TEST(StartupProcess, ServesPrintsBannerAndCreatesItsFolders) {
    int port = FreePort();
    Instance orlix(std::to_string(port));
    ASSERT_TRUE(orlix.process->WaitForPing(port)) << orlix.process->Stderr();

    std::string out = orlix.process->Stdout();
    std::string address = "http://localhost:" + std::to_string(port) + "/login";
    // The line breaks on both sides require the rule to stand on a line of its own.
    EXPECT_NE(out.find("\n" + kRule + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("🌐 Janela da aplicação: " + address + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find(kMaximised), std::string::npos) << out;
    // Matches do not overlap, so this means exactly two runs of 55 signs; a single rule of 110
    // would also count as two.
    EXPECT_EQ(CountOccurrences(out, kRule), 2u) << out;

    std::string dbPath = orlix.dir.File("orlix.sqlite");
    EXPECT_NE(orlix.process->Stderr().find("Conexão SQLite ativa em: " + dbPath), std::string::npos);
    for (const char* made : {"orlix.sqlite", "backups", "saida"})
        EXPECT_TRUE(std::filesystem::exists(orlix.dir.File(made))) << made;
    // exists() would accept a plain file too, hence the stricter check.
    EXPECT_TRUE(std::filesystem::is_directory(orlix.dir.File("backups")));

    orlix.process->Kill(SIGTERM);
    // Only asks that the process has ended, whatever its status.
    EXPECT_NE(orlix.process->Wait(5000), -1);
}

TEST(StartupProcess, PortAndKioskFollowTheEnvironmentOverTheFlags) {
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        std::map<std::string, std::string> env;
        bool portFromEnv;
        const std::string& modeLine;
    };
    // A non-empty ORLIX_KIOSK overrules the flag both ways: "yes" takes kiosk away from -kiosk,
    // "true" grants it without any flag.
    const Case cases[] = {
        {"PORT wins over -port 7", {}, {}, true, kMaximised},
        {"ORLIX_KIOSK=yes switches -kiosk off", {"-kiosk"}, {{"ORLIX_KIOSK", "yes"}}, false, kMaximised},
        {"ORLIX_KIOSK=true without the flag", {}, {{"ORLIX_KIOSK", "true"}}, false, kKiosk},
        {"-kiosk=false", {"-kiosk=false"}, {}, false, kMaximised},
        {"--kiosk alone", {"--kiosk"}, {}, false, kKiosk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int port = FreePort();
        auto env = c.env;
        if (c.portFromEnv) env["PORT"] = std::to_string(port);
        // In the PORT row the flag says 7 while the ping is awaited on the port from the
        // environment, so an answer shows which one won. In the other rows Instance passes an
        // empty PORT and the flag holds.
        Instance orlix(c.portFromEnv ? "7" : std::to_string(port), c.flags, env);
        ASSERT_TRUE(orlix.process->WaitForPing(port)) << orlix.process->Stderr();
        std::string out = orlix.process->Stdout();
        EXPECT_NE(out.find("http://localhost:" + std::to_string(port) + "/login"), std::string::npos) << out;
        EXPECT_NE(out.find(c.modeLine), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace orlix::testing
