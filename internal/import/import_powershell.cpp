/*
 * Builds the PowerShell script that prints one Access table as CSV, quotes arguments for a Windows
 * command line, and parses what the script printed. BuildAccessExportScript writes the path, the
 * table and the connection strings as PowerShell variables, and the fixed body after them reads
 * those variables. ParseAccessExport takes the captured output at the other end. Nothing here
 * starts a process.
 */
#include "internal/import/import_powershell.h"

#include <filesystem>

#include "internal/import/import_csv.h"

namespace orlix::importer {
namespace {

// Tried in this order; the first that opens the file is used. Read-only
// first, then without the mode for providers that refuse it.
constexpr const char* kConnectionStrings[] = {
    "Provider=Microsoft.ACE.OLEDB.16.0;Data Source=$arquivo;Persist Security Info=False;Mode=Read",
    "Provider=Microsoft.ACE.OLEDB.16.0;Data Source=$arquivo;Persist Security Info=False",
    "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=$arquivo;Persist Security Info=False;Mode=Read",
    "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=$arquivo;Persist Security Info=False",
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=$arquivo;User ID=Admin;Password=;Mode=Read",
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=$arquivo;User ID=Admin;Password=",
};

// Needs $arquivo, $tabela and $conexoes set by the lines put before it. When no connection opens,
// the message thrown carries only the last provider's error. The connection can be closed before
// ConvertTo-Csv because Fill has already copied the rows into the DataTable. -NoTypeInformation
// keeps a type line from being printed ahead of the header.
constexpr const char* kScriptBody = R"PS(
$conexao = $null
$ultimoErro = ''
foreach ($texto in $conexoes) {
    try {
        $tentativa = New-Object System.Data.OleDb.OleDbConnection($texto)
        $tentativa.Open()
        $conexao = $tentativa
        break
    } catch {
        $ultimoErro = $_.Exception.Message
    }
}
if ($null -eq $conexao) {
    throw ('Não foi possível conectar ao arquivo Access. Certifique-se de que o Microsoft Access Database Engine (driver OLEDB) está instalado no Windows: ' + $ultimoErro)
}
try {
    $comando = $conexao.CreateCommand()
    $comando.CommandText = "SELECT * FROM [$tabela]"
    $adaptador = New-Object System.Data.OleDb.OleDbDataAdapter($comando)
    $dados = New-Object System.Data.DataTable
    [void]$adaptador.Fill($dados)
    $conexao.Close()
    $dados | ConvertTo-Csv -NoTypeInformation
} catch {
    if ($conexao.State -eq 'Open') { $conexao.Close() }
    throw $_.Exception.Message
}
)PS";

// When the path cannot be made absolute, the given one is used rather than failing the import.
std::string AbsoluteOrSame(const std::string& path) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.string();
}

}  // namespace

std::string EscapePowerShellSingleQuoted(std::string_view text) {
    static constexpr std::string_view kQuotes[] = {"'", "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9A",
                                                   "\xE2\x80\x9B"};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool quote = false;
        for (auto q : kQuotes) {
            // Whole sequences are compared, so a three-byte typographic quote is doubled as a unit
            // and never split: "d'agua" becomes "d''agua".
            if (text.substr(i, q.size()) != q) continue;
            out += q;
            out += q;
            i += q.size();
            quote = true;
            break;
        }
        if (!quote) out += text[i++];
    }
    return out;
}

Expected<std::string> BuildAccessExportScript(const std::string& path, const std::string& table) {
    // The name ends up inside the SELECT, so only one accepted by ImportTableName may go on, and
    // the accepted value is written rather than the argument.
    auto checked = repository::ImportTableName(table);
    if (!checked) return Error("tabela '" + table + "' não permitida para importação");
    // The encoding is set before anything is printed, so accented text leaves as UTF-8 instead of
    // the console's code page. 'Stop' turns errors that would not end the script into exceptions,
    // which the catch blocks can then see.
    std::string script =
        "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8\n"
        "$OutputEncoding = [System.Text.Encoding]::UTF8\n"
        "$ErrorActionPreference = 'Stop'\n";
    script += "$arquivo = '" + EscapePowerShellSingleQuoted(AbsoluteOrSame(path)) + "'\n";
    script += "$tabela = '" + EscapePowerShellSingleQuoted(*checked) + "'\n";
    script += "$conexoes = @(\n";
    // These strings stand in double quotes so that PowerShell expands $arquivo inside them; the
    // assignment of $arquivo must therefore come earlier in the script. The last entry takes no
    // comma.
    for (size_t i = 0; i < std::size(kConnectionStrings); ++i)
        script += std::string("    \"") + kConnectionStrings[i] + "\"" + (i + 1 < std::size(kConnectionStrings) ? ",\n" : "\n");
    script += ")";
    script += kScriptBody;
    return script;
}

std::string QuoteWindowsArgument(std::string_view arg) {
    // An empty argument still needs its quotes, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
    std::string out = "\"";
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < arg.size() && arg[i] == '\\') {
            ++backslashes;
            ++i;
        }
        if (i == arg.size()) {
            out.append(backslashes * 2, '\\');  // doubled, so the closing quote stays a quote
            break;
        }
        if (arg[i] == '"') {
            // Two for each backslash and one more for the quote: a\"b, with one backslash, is
            // written a\\\"b.
            out.append(backslashes * 2 + 1, '\\');
            out += '"';
        } else {
            // Before any other character backslashes are literal, so the one in C:\My Files stays
            // single.
            out.append(backslashes, '\\');
            out += arg[i];
        }
    }
    out += '"';
    return out;
}

std::string PowerShell32Path(const std::string& systemRoot) {
    std::string root = systemRoot.empty() ? "C:\\Windows" : systemRoot;
    if (root.back() != '\\' && root.back() != '/') root += '\\';
    return root + "SysWOW64\\WindowsPowerShell\\v1.0\\powershell.exe";
}

Expected<ExtractedTable> ParseAccessExport(std::string output, const std::string& table) {
    auto reader = CsvReader::FromText(std::move(output), ',');
    ExtractedTable out;
    std::vector<std::string> fields;
    bool first = true;
    for (;;) {
        auto more = reader->Next(fields);
        if (!more) return Wrap("erro ao interpretar CSV gerado pelo Access", more.error());
        if (!*more) break;
        if (first) out.header = fields;
        else out.records.push_back(fields);
        first = false;
    }
    // No record at all, not even a header, is an error; a header alone gives a table without
    // records.
    if (first) return Error("nenhum registro retornado da tabela '" + table + "'");
    return out;
}

}  // namespace orlix::importer
