// Every page and report of a running orlix, in English and in Spanish over
// the demonstration data of that language, is free of Portuguese: none of
// the Portuguese texts these pages once showed, and none of the letters
// that only Portuguese writes (ç, ã, õ).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "internal/core/clock.h"
#include "tests/server_core/live_orlix.h"

namespace orlix::testing {
namespace {

// Texts that are Portuguese in both other languages' eyes.
const char* const kPortuguese[] = {"ç", "ã", "õ", "Ç", "Ã", "R$", "Sem Caixa", "Sem Plano", "Valor:",
                                   "Clique para", "sem documento", "Cópia", "Tentar", "Tente", "Erro:", "Erro ",
                                   "Arquivo", "Tamanho", "arquivos ", "itens", "categorias", "Sucesso!", "Fechar",
                                   "Para que serve", "lançamento", "Todas as tabelas", "Voltar", "Restrito",
                                   "Nome Completo", "Deseja excluir"};
// Questions and links of the maintenance pages once left in Portuguese.
const char* const kPortugueseMaintenance[] = {"Clique aqui", "Deseja executar"};
// Words Spanish shares with Portuguese, foreign only on English pages.
const char* const kNotEnglish[] = {"SALDO ANTERIOR", ">SLD<", "registros", "Caixa", "Histórico"};

std::vector<std::string> PortugueseIn(const std::string& body, const std::string& lang) {
    std::vector<std::string> found;
    for (const char* word : kPortuguese)
        if (body.find(word) != std::string::npos) found.emplace_back(word);
    for (const char* word : kPortugueseMaintenance)
        if (body.find(word) != std::string::npos) found.emplace_back(word);
    if (lang == "en")
        for (const char* word : kNotEnglish)
            if (body.find(word) != std::string::npos) found.emplace_back(word);
    return found;
}

// The line of the first hit, to see where it came from.
std::string Around(const std::string& body, const std::string& word) {
    size_t at = body.find(word);
    size_t from = body.rfind('\n', at);
    from = from == std::string::npos ? 0 : from + 1;
    size_t to = body.find('\n', at);
    return body.substr(from, std::min<size_t>(to == std::string::npos ? body.size() - from : to - from, 300));
}

class PagesLanguage : public ::testing::TestWithParam<std::string> {};

TEST_P(PagesLanguage, NoPortugueseOnAnyPage) {
    const std::string lang = GetParam();
    LiveOrlix live;
    ASSERT_TRUE(live.ok());
    std::string admin = live.LoginAdmin();
    ASSERT_FALSE(admin.empty());

    struct Page {
        std::string name;
        Answer answer;
    };
    std::vector<Page> pages;
    // The demonstration load answers with its summary and a session in its language.
    Answer demo = live.Post("/limpar_base",
                            {{"acao_demo", "1"}, {"confirmacao_demo", "DEMO"}, {"idioma_demo", lang}}, admin);
    pages.push_back({"demonstration summary", demo});
    if (std::string renewed = demo.Cookie("orlix_session"); !renewed.empty()) admin = "orlix_session=" + renewed;
    admin += "; orlix_lang=" + lang;

    const std::string today = core::TodayIso();
    const std::string monthStart = today.substr(0, 8) + "01";
    pages.push_back({"ledger", live.Get("/?set_lang=" + lang + "&mostrar_excluidos=1&saldo_anterior=1&periodo_mov_ini=" +
                                            monthStart,
                                        admin)});
    pages.push_back({"dashboard", live.Get("/dashboard", admin)});
    pages.push_back({"cash boxes page", live.Get("/contas", admin)});
    pages.push_back({"users page", live.Get("/usuarios", admin)});
    pages.push_back({"programme run", live.Get("/relatorios?programacao_numero=1&gerar_relatorio=1&data_inicial=" +
                                                   monthStart + "&data_final=" + today,
                                               admin)});
    pages.push_back({"backup made", live.Post("/backup", {{"executar_backup", "1"}}, admin)});
    pages.push_back({"cleanup page", live.Get("/limpar_base", admin)});
    pages.push_back({"restore page", live.Get("/restaurar", admin)});
    pages.push_back({"repair page", live.Get("/reparar_base", admin)});
    pages.push_back({"login page", live.Get("/login?set_lang=" + lang)});
    pages.push_back({"import refused", live.Post("/importar_fluxo?ajax=1", {{"table_name", "fluxo"}}, admin)});
    for (const char* kind : {"sintetico", "analitico", "listagem", "fluxo_futuro", "dre", "curva_abc", "previsao"})
        pages.push_back({std::string("report ") + kind,
                         live.Post("/relatorio_financeiro", {{"tipo_relatorio", kind}, {"lang", lang}}, admin)});

    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        EXPECT_LT(page.answer.status, 500) << page.answer.body.substr(0, 300);  // the import refusal is a 400
        EXPECT_GT(page.answer.body.size(), 100u);
        for (const auto& word : PortugueseIn(page.answer.body, lang))
            ADD_FAILURE() << "\"" << word << "\" in: " << Around(page.answer.body, word);
    }
}

INSTANTIATE_TEST_SUITE_P(EnglishAndSpanish, PagesLanguage, ::testing::Values("en", "es"));

}  // namespace
}  // namespace orlix::testing
