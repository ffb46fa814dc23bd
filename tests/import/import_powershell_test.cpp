// The Windows route's script and command line, built and checked here
// although only Windows runs them.
#include <gtest/gtest.h>

#include <filesystem>

#include "internal/import/import_powershell.h"

namespace orlix::importer {
namespace {

// Reads the single-quoted PowerShell literal assigned on the line
// "$<name> = '...'" the way PowerShell does (any of its single-quote
// characters ends it unless doubled); "<broken>" when the literal does not
// end exactly at the end of the line.
std::string PowerShellLiteral(const std::string& script, const std::string& name) {
    // PowerShell treats these typographic quotes like the ASCII one. They take three bytes each in
    // UTF-8 against one, which is why the code below works with lengths.
    static const std::string kQuotes[] = {"'", "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9A", "\xE2\x80\x9B"};
    std::string start = "$" + name + " = '";
    size_t at = script.find(start);
    if (at == std::string::npos) return "<absent>";
    size_t i = at + start.size();
    std::string value;
    // Answers the byte length of the quote at pos, or 0 when there is none. At the very end of the
    // script compare sees an empty piece and matches nothing.
    auto quoteAt = [&](size_t pos) -> size_t {
        for (const auto& q : kQuotes)
            if (script.compare(pos, q.size(), q) == 0) return q.size();
        return 0;
    };
    while (i < script.size()) {
        size_t q = quoteAt(i);
        if (!q) {
            value += script[i++];
            continue;
        }
        // Two quotes in a row stand for one character of the value, the first of the pair:
        // O''Brien reads as O'Brien.
        size_t q2 = quoteAt(i + q);
        if (q2) {
            value += script.substr(i, q);
            i += q + q2;
            continue;
        }
        // A lone quote closes the literal. If the path x'; Remove-Item were written without
        // doubling, the literal would end after x with a semicolon next, giving "<broken>".
        return script[i + q] == '\n' ? value : "<broken>";
    }
    return "<broken>";
}

TEST(AccessExportScript, PathAndTableReachTheScriptIntact) {
    // The last path would become a command of its own if its quotes were not doubled; the second
    // holds a typographic quote, which needs the same treatment.
    for (std::string path : {"/dados/O'Brien/dravik.mdb", "/dados/a\xE2\x80\x99" "b/it's.accdb", "/dados/simples.mdb",
                             "/dados/x'; Remove-Item C:\\ -Recurse; '.mdb"}) {
        SCOPED_TRACE(path);
        auto script = BuildAccessExportScript(path, "FLUXO");
        ASSERT_TRUE(script) << script.error().message;
        EXPECT_EQ(PowerShellLiteral(*script, "arquivo"), path);
        // The name went in as "FLUXO", so the script receives the table's lower-case form.
        EXPECT_EQ(PowerShellLiteral(*script, "tabela"), "fluxo");
    }
}

TEST(AccessExportScript, RelativePathsAreMadeAbsolute) {
    auto script = BuildAccessExportScript("pasta/dravik.mdb", "contas");
    ASSERT_TRUE(script);
    EXPECT_EQ(PowerShellLiteral(*script, "arquivo"), (std::filesystem::current_path() / "pasta/dravik.mdb").string());
}

TEST(AccessExportScript, TriesTheProvidersInOrderAndExportsCsv) {
    auto script = BuildAccessExportScript("/x.mdb", "planodecontas");
    ASSERT_TRUE(script);
    // Each provider is tried with Mode=Read before without it. The closing quote in these strings
    // matters: it stops the shorter form from matching the start of the longer one.
    const char* inOrder[] = {
        "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8",
        "$ErrorActionPreference = 'Stop'",
        "Provider=Microsoft.ACE.OLEDB.16.0;Data Source=$arquivo;Persist Security Info=False;Mode=Read\"",
        "Provider=Microsoft.ACE.OLEDB.16.0;Data Source=$arquivo;Persist Security Info=False\"",
        "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=$arquivo;Persist Security Info=False;Mode=Read\"",
        "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=$arquivo;Persist Security Info=False\"",
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=$arquivo;User ID=Admin;Password=;Mode=Read\"",
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=$arquivo;User ID=Admin;Password=\"",
        "Certifique-se de que o Microsoft Access Database Engine (driver OLEDB) está instalado no Windows: ",
        "SELECT * FROM [$tabela]",
        "ConvertTo-Csv -NoTypeInformation",
    };
    size_t at = 0;
    for (const char* part : inOrder) {
        SCOPED_TRACE(part);
        // Searching from the previous match makes a part that comes too early count as missing, so
        // the order is checked and not just the presence.
        size_t found = script->find(part, at);
        ASSERT_NE(found, std::string::npos);
        at = found;
    }
}

TEST(AccessExportScript, ATableOutsideTheImportTablesNeverReachesTheScript) {
    // The last name tries to close the bracket of SELECT * FROM [$tabela]. It is refused as a
    // whole, like the other two, rather than escaped.
    for (const char* table : {"usuarios", "MSysObjects", "fluxo]; DROP TABLE [contas"}) {
        SCOPED_TRACE(table);
        auto script = BuildAccessExportScript("/x.mdb", table);
        ASSERT_FALSE(script);
        EXPECT_EQ(script.error().message, std::string("tabela '") + table + "' não permitida para importação");
    }
}

// An argument without spaces, line breaks or quotes stays bare, and an empty one needs quotes or
// it would vanish from the command line. Backslashes are doubled only in front of a quote: the two
// in a\\"b become four, plus one to escape the quote itself. One at the end of a quoted argument
// is doubled too, or it would escape the closing quote.
TEST(QuoteWindowsArgument, SurvivesTheStandardArgumentParser) {
    struct Case {
        const char* arg;
        const char* want;
    } cases[] = {
        {"-NoProfile", "-NoProfile"},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"diz \"oi\"", "\"diz \\\"oi\\\"\""},
        {"C:\\pasta com espaço\\", "\"C:\\pasta com espaço\\\\\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        {"C:\\sem\\espaco", "C:\\sem\\espaco"},
        {"linha1\nlinha2", "\"linha1\nlinha2\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(QuoteWindowsArgument(c.arg), c.want);
    }
}

TEST(PowerShell32Path, UnderSystemRoot) {
    // An empty root falls back to C:\Windows. SysWOW64 is where 64-bit Windows keeps its 32-bit
    // programs.
    EXPECT_EQ(PowerShell32Path(""), "C:\\Windows\\SysWOW64\\WindowsPowerShell\\v1.0\\powershell.exe");
    EXPECT_EQ(PowerShell32Path("D:\\Win"), "D:\\Win\\SysWOW64\\WindowsPowerShell\\v1.0\\powershell.exe");
}

TEST(ParseAccessExport, ReadsTheConverterOutput) {
    std::string output =
        "\"CodigoContas\",\"Descricao\",\"Administrador\",\"RowError\",\"RowState\"\r\n"
        "\"1\",\"Caixa \"\"Central\"\"\",\"False\",\"\",\"Unchanged\"\r\n"
        "\"4\",\"Diretoria\",\"True\",\"\",\"Unchanged\"\r\n";
    auto t = ParseAccessExport(output, "contas");
    ASSERT_TRUE(t) << t.error().message;
    // RowError and RowState are not removed here, so the header has five columns and not three.
    EXPECT_EQ(t->header.size(), 5u);
    ASSERT_EQ(t->records.size(), 2u);
    // The doubled quotes inside a quoted field come back as single ones.
    EXPECT_EQ(t->records[0][1], "Caixa \"Central\"");

    struct Case {
        std::string output;
        const char* error;
    } failures[] = {
        {"", "nenhum registro retornado da tabela 'contas'"},
        {"\"a\",\"b\"\r\n\"1\"\r\n", "erro ao interpretar CSV gerado pelo Access: registro na linha 2: número errado de campos"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.error);
        auto r = ParseAccessExport(c.output, "contas");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, c.error);
    }
}

}  // namespace
}  // namespace orlix::importer
