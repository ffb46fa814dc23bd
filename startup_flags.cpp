/*
 * Turns the argument list into Settings and answers what start-up asks of them. One table of flag
 * definitions drives both parsing and the usage text, so a flag added there is accepted and
 * documented together, and its setter writes the Settings field it belongs to. ParseFlags starts
 * from the defaults in Settings and changes just the fields whose flags appear. ApplyEnvironment
 * has to run on that result, before the import questions or the server read it, because part of
 * its work depends on what the flags left empty.
 */
#include "startup_flags.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

namespace orlix::shell {
namespace {

struct FlagDef {
    std::string name;
    bool isBool;
    std::string help;
    // Display text with no effect on parsing: the default in force is the member initialiser in
    // Settings, so changing a default means editing both.
    std::string defaultText;  // as shown in the usage
    // Returns false when the text does not fit the field, which then keeps its earlier value.
    std::function<bool(Settings&, const std::string&)> set;
};

// Matches exact spellings, so "tRUE" or "yes" gives nullopt, which callers must keep apart from a
// valid false.
std::optional<bool> ParseBool(const std::string& v) {
    static const std::map<std::string, bool> values = {
        {"1", true}, {"t", true}, {"T", true}, {"true", true}, {"TRUE", true}, {"True", true},
        {"0", false}, {"f", false}, {"F", false}, {"false", false}, {"FALSE", false}, {"False", false}};
    auto it = values.find(v);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

// The setter accepts any text, empty included, which is why ParseFlags can ignore its result for
// string flags.
std::function<bool(Settings&, const std::string&)> Text(std::string Settings::*m) {
    return [m](Settings& s, const std::string& v) {
        s.*m = v;
        return true;
    };
}

std::function<bool(Settings&, const std::string&)> Bool(bool Settings::*m) {
    return [m](Settings& s, const std::string& v) {
        auto b = ParseBool(v);
        if (!b) return false;
        s.*m = *b;
        return true;
    };
}

// Sorted by name, the order of the usage text.
const std::vector<FlagDef>& Flags() {
    // Built once and never changed, so the pointers FindFlag hands out into it stay valid between
    // calls.
    static const std::vector<FlagDef> defs = {
        {"db", false, "Caminho do banco de dados SQLite", "orlix.sqlite", Text(&Settings::db)},
        {"import-mdb", false, "Caminho do arquivo Access (.mdb/.accdb) para importar", "", Text(&Settings::importMdb)},
        {"import-replace", true, "Substituir registros existentes na tabela de destino", "true",
         Bool(&Settings::importReplace)},
        {"import-tabela", false, "Tabela(s) para importar: 'todas', 'contas', 'planodecontas' ou 'fluxo'", "todas",
         Text(&Settings::importTables)},
        {"importar", true,
         "Executa a importação das tabelas (contas, planodecontas, fluxo) do banco Access legado e encerra", "false",
         Bool(&Settings::runImport)},
        {"kiosk", true, "Iniciar navegador em modo tela cheia quiosque cobrindo a barra de tarefas (--kiosk)", "false",
         Bool(&Settings::kiosk)},
        {"listen", false,
         "Endereço para atender outras máquinas da rede (ex.: 192.168.0.10 ou 0.0.0.0); sem ele, só este "
         "computador acessa",
         "", Text(&Settings::listen)},
        {"no-browser", true, "Não abrir a janela do navegador automaticamente", "false", Bool(&Settings::noBrowser)},
        {"port", false, "Porta do servidor web HTTP", "8080", Text(&Settings::port)},
        {"tls-cert", false, "Certificado (PEM) para atender por HTTPS, junto com -tls-key", "",
         Text(&Settings::tlsCert)},
        {"tls-key", false, "Chave privada (PEM) do certificado de -tls-cert", "", Text(&Settings::tlsKey)},
    };
    return defs;
}

const FlagDef* FindFlag(const std::string& name) {
    for (const auto& f : Flags())
        if (f.name == name) return &f;
    return nullptr;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n\v\f");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n\v\f");
    return s.substr(b, e - b + 1);
}

}  // namespace

FlagParse ParseFlags(const std::vector<std::string>& args) {
    FlagParse out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" also counts as a non-flag. Whatever follows the stopping point is left unread
        // and raises no error.
        if (a.size() < 2 || a[0] != '-') break;  // first non-flag ends the flags
        size_t dashes = (a[1] == '-') ? 2 : 1;
        if (dashes == 2 && a.size() == 2) break;  // "--" terminator
        std::string body = a.substr(dashes);
        // Catches "---port", "-=x" and "--=x", where no flag name can be read.
        if (body.empty() || body[0] == '-' || body[0] == '=') {
            out.outcome = FlagParse::Outcome::Error;
            out.message = "bad flag syntax: " + a;
            return out;
        }
        std::string name = body, value;
        bool hasValue = false;
        // Splits at the first '=', so "-db=a=b.sqlite" keeps "a=b.sqlite" as the value. "-db="
        // counts as having a value, the empty one, and does not take the next argument.
        if (auto eq = body.find('='); eq != std::string::npos) {
            name = body.substr(0, eq);
            value = body.substr(eq + 1);
            hasValue = true;
        }
        const FlagDef* def = FindFlag(name);
        if (!def) {
            // Parsing ends here, so a mistake after -h goes unreported, while one before it has
            // already returned Error.
            if (name == "h" || name == "help") {
                out.outcome = FlagParse::Outcome::Help;
                return out;
            }
            out.outcome = FlagParse::Outcome::Error;
            out.message = "flag provided but not defined: -" + name;
            return out;
        }
        if (def->isBool) {
            // A boolean does not look at the next argument: "-kiosk false" turns kiosk on, and
            // "false" then ends the flags. Turning one off needs "-kiosk=false".
            if (!hasValue) value = "true";
            if (!def->set(out.settings, value)) {
                out.outcome = FlagParse::Outcome::Error;
                out.message = "invalid boolean value \"" + value + "\" for -" + name + ": parse error";
                return out;
            }
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                out.outcome = FlagParse::Outcome::Error;
                out.message = "flag needs an argument: -" + name;
                return out;
            }
            // The next argument is taken as it stands, even with a leading dash: "-db -kiosk" sets
            // db to "-kiosk". A flag given twice keeps its last value.
            value = args[++i];
        }
        def->set(out.settings, value);
    }
    return out;
}

std::string Usage(const std::string& program) {
    std::string u = "Usage of " + program + ":\n";
    for (const auto& f : Flags()) {
        u += "  -" + f.name;
        if (!f.isBool) u += " string";
        u += "\n    \t" + f.help;
        // Booleans mention a default just when it is true, strings just when it is not empty.
        if (f.isBool) {
            if (f.defaultText == "true") u += " (default true)";
        } else if (!f.defaultText.empty()) {
            u += " (default \"" + f.defaultText + "\")";
        }
        u += "\n";
    }
    return u;
}

// PORT and ORLIX_KIOSK win over the flags, whereas ORLIX_LISTEN fills in only when -listen left
// the field empty. A variable set to nothing counts as unset.
void ApplyEnvironment(Settings& s) {
    if (const char* p = std::getenv("PORT"); p && *p) s.port = p;
    if (const char* k = std::getenv("ORLIX_KIOSK"); k && *k) {
        std::string v = k;
        // Narrower than the flag's spellings: a value such as "TRUE" gives false here, even after
        // -kiosk.
        s.kiosk = (v == "1" || v == "true");
    }
    if (const char* l = std::getenv("ORLIX_LISTEN"); l && *l && s.listen.empty()) s.listen = l;
}

bool IsImportMode(const Settings& s) {
    // An explicit "todas" looks the same as the default, so it does not start an import by itself;
    // "contas" does.
    bool tablesDefault = s.importTables.empty() || s.importTables == "todas";
    return s.runImport || !s.importMdb.empty() || !tablesDefault;
}

std::vector<std::string> ImportTableList(const std::string& setting) {
    if (setting.empty() || setting == "todas" || setting == "all") return {"contas", "planodecontas", "fluxo"};
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t comma = setting.find(',', start);
        // With no comma left the piece runs to the end of the text. "contas, ,fluxo," gives contas
        // and fluxo, and "," alone gives an empty list.
        std::string piece = Trim(setting.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!piece.empty()) out.push_back(piece);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

}  // namespace orlix::shell
