// The command line, the environment overrides and the mode choice.
#include <gtest/gtest.h>

#include <cstdlib>

#include "startup.h"
#include "startup_flags.h"

namespace orlix::shell {
namespace {

// Follows the settings from the command line to the choice of mode without starting a server.
// ParseFlags turns arguments into Settings and an outcome, ApplyEnvironment lays PORT and
// ORLIX_KIOSK over them, and ImportTableList and IsImportMode read the import settings. The tests
// are mostly tables of cases, each row named by SCOPED_TRACE. Run is called in this process only
// with arguments that make it return early, an unknown flag or a request for help.
TEST(Flags, ParseTheUsualForms) {
    struct Case {
        std::vector<std::string> args;
        FlagParse::Outcome outcome;
        // Left empty for rows that end in Error or Help, where the settings are not examined.
        std::function<bool(const Settings&)> check;
    };
    using O = FlagParse::Outcome;
    // One dash or two mean the same, and a value follows as the next argument or after "=". A
    // switch such as -kiosk stands alone or takes =false. The port stays text, so "abc" passes
    // here and is dealt with later.
    const Case cases[] = {
        {{"-port", "9000"}, O::Run, [](const Settings& s) { return s.port == "9000"; }},
        {{"--port=9000"}, O::Run, [](const Settings& s) { return s.port == "9000"; }},
        {{"-port=abc"}, O::Run, [](const Settings& s) { return s.port == "abc"; }},
        {{"-no-browser"}, O::Run, [](const Settings& s) { return s.noBrowser && !s.kiosk; }},
        {{"-kiosk=false"}, O::Run, [](const Settings& s) { return !s.kiosk; }},
        {{"--kiosk"}, O::Run, [](const Settings& s) { return s.kiosk; }},
        {{"-import-replace=false", "-db", "x.sqlite"}, O::Run,
         [](const Settings& s) { return !s.importReplace && s.db == "x.sqlite"; }},
        {{}, O::Run,
         [](const Settings& s) {
             return s.port == "8080" && s.db == "orlix.sqlite" && !s.noBrowser && !s.kiosk && !s.runImport &&
                    s.importMdb.empty() && s.importTables == "todas" && s.importReplace;
         }},
        {{"-bogus"}, O::Error, nullptr},
        {{"-kiosk=maybe"}, O::Error, nullptr},
        {{"-port"}, O::Error, nullptr},
        {{"-h"}, O::Help, nullptr},
        {{"--help"}, O::Help, nullptr},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        FlagParse parsed = ParseFlags(c.args);
        EXPECT_EQ(parsed.outcome, c.outcome) << parsed.message;
        // An empty std::function would throw when called, hence the test first.
        if (c.check) {
            EXPECT_TRUE(c.check(parsed.settings));
        }
    }
}

TEST(Flags, UnknownFlagEndsWithStatusTwoAndTheFullUsage) {
    ::testing::internal::CaptureStderr();
    int status = shell::Run("orlix", {"-bogus"});
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find("-bogus"), std::string::npos) << err;
    // Each piece is searched for by itself, so the order and spacing of the usage text are free to
    // change.
    const char* expected[] = {
        "-db string",        "Caminho do banco de dados SQLite (default \"orlix.sqlite\")",
        "-import-mdb string", "Caminho do arquivo Access (.mdb/.accdb) para importar",
        "-import-replace",   "Substituir registros existentes na tabela de destino (default true)",
        "-import-tabela string",
        "Tabela(s) para importar: 'todas', 'contas', 'planodecontas' ou 'fluxo' (default \"todas\")",
        "-importar",         "-kiosk",
        "Iniciar navegador em modo tela cheia quiosque cobrindo a barra de tarefas (--kiosk)",
        "-no-browser",       "Não abrir a janela do navegador automaticamente",
        "-port string",      "Porta do servidor web HTTP (default \"8080\")",
    };
    for (const char* text : expected) EXPECT_NE(err.find(text), std::string::npos) << text;

    ::testing::internal::CaptureStderr();
    // Help prints to stderr as well, but ends with 0 where the unknown flag ends with 2.
    EXPECT_EQ(shell::Run("orlix", {"-h"}), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Porta do servidor web HTTP"), std::string::npos);
}

class EnvironmentOverrides : public ::testing::Test {
protected:
    // The environment belongs to the whole test process; a variable left set would reach later
    // tests.
    void TearDown() override {
        ::unsetenv("PORT");
        ::unsetenv("ORLIX_KIOSK");
    }
};

TEST_F(EnvironmentOverrides, PortAndKioskReplaceTheFlags) {
    struct Case {
        const char* port;
        const char* kiosk;
        bool kioskFlag;
        std::string expectedPort;
        bool expectedKiosk;
    };
    // An unset or empty ORLIX_KIOSK keeps the flag. Any other value decides alone: "true" and "1"
    // switch kiosk on, while "yes" and "TRUE" switch it off even when the flag was given.
    const Case cases[] = {
        {"9000", nullptr, false, "9000", false},
        {"", nullptr, false, "7000", false},  // empty: the flag stays
        {nullptr, "yes", true, "7000", false},
        {nullptr, "true", false, "7000", true},
        {nullptr, "1", false, "7000", true},
        {nullptr, "TRUE", true, "7000", false},
        {nullptr, "", true, "7000", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("PORT=") + (c.port ? c.port : "unset") + " ORLIX_KIOSK=" + (c.kiosk ? c.kiosk : "unset"));
        // Clears what the previous row set, since rows with nullptr set nothing themselves.
        TearDown();
        if (c.port) ::setenv("PORT", c.port, 1);
        if (c.kiosk) ::setenv("ORLIX_KIOSK", c.kiosk, 1);
        Settings s;
        // Differs from the default 8080, so 7000 in the result means the flag value was kept and
        // not reset.
        s.port = "7000";
        s.kiosk = c.kioskFlag;
        ApplyEnvironment(s);
        EXPECT_EQ(s.port, c.expectedPort);
        EXPECT_EQ(s.kiosk, c.expectedKiosk);
    }
}

TEST(ImportMode, TableListAndModeChoice) {
    // Splitting at the commas gives " fluxo", " " and "contas"; the names are trimmed and the
    // blank one is dropped.
    EXPECT_EQ(ImportTableList(" fluxo, ,contas"), (std::vector<std::string>{"fluxo", "contas"}));
    // A repeated name is kept, not merged.
    EXPECT_EQ(ImportTableList("fluxo,fluxo"), (std::vector<std::string>{"fluxo", "fluxo"}));
    std::vector<std::string> all = {"contas", "planodecontas", "fluxo"};
    for (const char* setting : {"todas", "all", ""}) EXPECT_EQ(ImportTableList(setting), all) << setting;

    struct Case {
        const char* name;
        std::function<void(Settings&)> set;
        bool importMode;
    };
    // "all" and "todas" select the same tables, yet only "all" switches import mode on: "todas" is
    // the default and so says nothing about what the user wants. An empty setting does not switch
    // it on either.
    const Case cases[] = {
        {"defaults", [](Settings&) {}, false},
        {"empty table setting", [](Settings& s) { s.importTables = ""; }, false},
        {"\"all\" alone", [](Settings& s) { s.importTables = "all"; }, true},
        {"\"fluxo\" alone", [](Settings& s) { s.importTables = "fluxo"; }, true},
        {"Access file alone", [](Settings& s) { s.importMdb = "x.mdb"; }, true},
        {"-importar", [](Settings& s) { s.runImport = true; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        c.set(s);
        EXPECT_EQ(IsImportMode(s), c.importMode);
    }
}

}  // namespace
}  // namespace orlix::shell
