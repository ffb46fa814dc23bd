/*
 * Holds passive data: each record is a struct followed by a Describe specialisation, whose tuple
 * ties a template name and a JSON key to a member. ForEachField walks that tuple, and ToJson and
 * FromJson in json.h are built on it, so a member left out of the tuple is carried by neither.
 * Adding a field therefore takes two edits, the member and its line in the tuple. FromJson leaves
 * a member alone when its key is missing or its value has the wrong type, so in a fresh record
 * such a member ends up with the initialiser given here.
 */
#pragma once
// The plain records that carry data between repositories, handlers and pages.
// Field names are the names the page templates use; the JSON keys live in the
// descriptions below each record.
#include <cstdint>
#include <string>
#include <vector>

#include "internal/models/fields.h"

namespace orlix::models {

struct Fluxo {
    // FromJson drops the fraction of a JSON number, so 7.9 is read as 7, and it ignores text, so
    // "7" leaves 0.
    int64_t CodigoFluxo = 0;
    int64_t CodigoContas = 0;
    // Dates are kept as plain text; the record neither checks nor converts them, and an unset one
    // is the empty string.
    std::string DataMovimento;
    std::string NumeroDocumento;
    std::string Historico;
    // The JSON key is codigoplanodecontas, the same one PlanoDeContas uses for its
    // CodigoPlanoDeContas, although the two member names differ.
    int64_t CodigoPlanoContas = 0;
    // The record accepts any double; the range check is IsStorableMoney in money_limit.h and has
    // to be made before the value is stored. An infinite or not-a-number amount is dumped as JSON
    // null, which FromJson then treats as missing.
    double ValorEntrada = 0;
    double ValorSaida = 0;
    std::string DataOcorrencia;
    std::string DataCadastro;
    int64_t Confirmacao = 0;
    std::string Observacao;
    std::string Usuario;
    std::string DataAtualizacao;
    std::string DataInclusao;
    std::string Excluido;  // as stored: one of several encodings
    // Nothing here keeps this in step with Excluido: code that fills one must set the other, and
    // FromJson reads the two keys independently.
    bool Deleted = false;  // Excluido read by the one deleted-entry rule
    // Inside Fluxo this name is the string member, not the Conta record declared further down.
    std::string Conta;
    std::string CaixaNome;
    std::string DescricaoPlano;
    std::string CorFundoPlano;
    std::string MnemonicoPlano;
    std::string Cont;
    std::string DescricaoConta;
    bool IsSaldoRow = false;
    double SaldoLinha = 0;
};
// The specialisation must be seen before the record is first used with kIsRecord. Without it
// ToJson would fall through to Json(value), which cannot convert a plain struct, while FromJson
// would match no branch and silently read nothing.
template <>
struct Describe<Fluxo> {
    // The order of this tuple, not that of the struct, is the order of the JSON keys. Keys cannot
    // be derived from the member names, since numerodocumento and caixa_nome follow different
    // styles, so copy them exactly: a renamed key makes JSON written earlier read as if the field
    // were missing.
    static constexpr auto fields = std::make_tuple(
        F("CodigoFluxo", "codigofluxo", &Fluxo::CodigoFluxo),
        F("CodigoContas", "codigocontas", &Fluxo::CodigoContas),
        F("DataMovimento", "datamovimento", &Fluxo::DataMovimento),
        F("NumeroDocumento", "numerodocumento", &Fluxo::NumeroDocumento),
        F("Historico", "historico", &Fluxo::Historico),
        F("CodigoPlanoContas", "codigoplanodecontas", &Fluxo::CodigoPlanoContas),
        F("ValorEntrada", "valorentrada", &Fluxo::ValorEntrada),
        F("ValorSaida", "valorsaida", &Fluxo::ValorSaida),
        F("DataOcorrencia", "dataocorrencia", &Fluxo::DataOcorrencia),
        F("DataCadastro", "datacadastro", &Fluxo::DataCadastro),
        F("Confirmacao", "confirmacao", &Fluxo::Confirmacao),
        F("Observacao", "observacao", &Fluxo::Observacao),
        F("Usuario", "usuario", &Fluxo::Usuario),
        F("DataAtualizacao", "dataatualizacao", &Fluxo::DataAtualizacao),
        F("DataInclusao", "datainclusao", &Fluxo::DataInclusao),
        F("Excluido", "excluido", &Fluxo::Excluido),
        F("Deleted", "deleted", &Fluxo::Deleted),
        F("Conta", "conta", &Fluxo::Conta),
        F("CaixaNome", "caixa_nome", &Fluxo::CaixaNome),
        F("DescricaoPlano", "descricao_plano", &Fluxo::DescricaoPlano),
        F("CorFundoPlano", "cor_fundo_plano", &Fluxo::CorFundoPlano),
        F("MnemonicoPlano", "mnemonico_plano", &Fluxo::MnemonicoPlano),
        F("Cont", "cont", &Fluxo::Cont),
        F("DescricaoConta", "descricao_conta", &Fluxo::DescricaoConta),
        F("IsSaldoRow", "is_saldo_row", &Fluxo::IsSaldoRow),
        F("SaldoLinha", "saldo_linha", &Fluxo::SaldoLinha));
};

// One filter shared by every report definition. NarrowFilter in definition.cpp takes it by value
// and returns the part a given report reads, so a new field that a forecast needs must also be
// copied there.
struct FiltrosFluxo {
    std::string Documento;
    bool DocumentoNotLike = false;
    std::string Historico;
    bool HistoricoNotLike = false;
    // NarrowFilter overwrites this with "abertos" for definitions that read open entries only,
    // whatever the request held.
    std::string Situacao;
    // The two ends of a period are separate strings with separate JSON keys, so one can be set
    // while the other stays empty.
    std::string PeriodoMovIni, PeriodoMovFim;
    std::string PeriodoCadIni, PeriodoCadFim;
    std::string PeriodoOcoIni, PeriodoOcoFim;
    std::string PeriodoAtuIni, PeriodoAtuFim;
    bool AtalhoHoje = false;
    bool AtalhoSemana = false;
    bool AtalhoMes = false;
    bool CadastradoHoje = false;
    // A JSON array replaces the whole list instead of adding to it. An element that is not text
    // still takes its place as an empty string: ["1", 2] is read as "1" and "".
    std::vector<std::string> Caixas;
    std::vector<std::string> PlanosContas;
    bool MostrarExcluidos = false;
    bool SomenteExcluidos = false;
    bool SaldoAnterior = false;
    bool DestacarLinhas = false;
    std::string SortCols;
    int64_t Pagina = 0;
    // The forecast report's horizon in days; 0 when the report takes none.
    int64_t HorizonteDias = 0;
};
template <>
struct Describe<FiltrosFluxo> {
    using R = FiltrosFluxo;
    // HorizonteDias has no line here, so it is neither written to JSON nor read from it; code that
    // needs it must set the member directly. After FromJson it still holds whatever it held
    // before.
    static constexpr auto fields = std::make_tuple(
        F("Documento", "documento", &R::Documento),
        F("DocumentoNotLike", "documento_not_like", &R::DocumentoNotLike),
        F("Historico", "historico", &R::Historico),
        F("HistoricoNotLike", "historico_not_like", &R::HistoricoNotLike),
        F("Situacao", "situacao", &R::Situacao),
        F("PeriodoMovIni", "periodo_mov_ini", &R::PeriodoMovIni),
        F("PeriodoMovFim", "periodo_mov_fim", &R::PeriodoMovFim),
        F("PeriodoCadIni", "periodo_cad_ini", &R::PeriodoCadIni),
        F("PeriodoCadFim", "periodo_cad_fim", &R::PeriodoCadFim),
        F("PeriodoOcoIni", "periodo_oco_ini", &R::PeriodoOcoIni),
        F("PeriodoOcoFim", "periodo_oco_fim", &R::PeriodoOcoFim),
        F("PeriodoAtuIni", "periodo_atu_ini", &R::PeriodoAtuIni),
        F("PeriodoAtuFim", "periodo_atu_fim", &R::PeriodoAtuFim),
        F("AtalhoHoje", "atalho_hoje", &R::AtalhoHoje),
        F("AtalhoSemana", "atalho_semana", &R::AtalhoSemana),
        F("AtalhoMes", "atalho_mes", &R::AtalhoMes),
        F("CadastradoHoje", "cadastrado_hoje", &R::CadastradoHoje),
        F("Caixas", "caixas", &R::Caixas),
        F("PlanosContas", "planos_contas", &R::PlanosContas),
        F("MostrarExcluidos", "mostrar_excluidos", &R::MostrarExcluidos),
        F("SomenteExcluidos", "somente_excluidos", &R::SomenteExcluidos),
        F("SaldoAnterior", "saldo_anterior", &R::SaldoAnterior),
        F("DestacarLinhas", "destacar_linhas", &R::DestacarLinhas),
        F("SortCols", "sort_cols", &R::SortCols),
        F("Pagina", "pagina", &R::Pagina));
};

// The figures are stored side by side and nothing here ties them together: changing Entradas or
// Saidas does not update Saldo, so the code that fills the record must set each one.
struct Totais {
    double Entradas = 0;
    double Saidas = 0;
    double Saldo = 0;
    double SaldoInicial = 0;
    double SaldoFinal = 0;
    int64_t TotalRegistros = 0;
    int64_t Pagina = 0;
    int64_t TotalPaginas = 0;
};
template <>
struct Describe<Totais> {
    using R = Totais;
    static constexpr auto fields = std::make_tuple(
        F("Entradas", "entradas", &R::Entradas), F("Saidas", "saidas", &R::Saidas),
        F("Saldo", "saldo", &R::Saldo), F("SaldoInicial", "saldo_inicial", &R::SaldoInicial),
        F("SaldoFinal", "saldo_final", &R::SaldoFinal),
        F("TotalRegistros", "total_registros", &R::TotalRegistros),
        F("Pagina", "pagina", &R::Pagina), F("TotalPaginas", "total_paginas", &R::TotalPaginas));
};

struct Conta {
    int64_t CodigoContas = 0;
    std::string Descricao;
    bool Administrador = false;
};
template <>
struct Describe<Conta> {
    using R = Conta;
    // The key codigocontas is also used by Fluxo for its own CodigoContas, so both records spell
    // that code alike in JSON.
    static constexpr auto fields = std::make_tuple(
        F("CodigoContas", "codigocontas", &R::CodigoContas), F("Descricao", "descricao", &R::Descricao),
        F("Administrador", "administrador", &R::Administrador));
};

struct PlanoDeContas {
    int64_t CodigoPlanoDeContas = 0;
    std::string Descricao;
    std::string Mnemonico;
    // FromJson accepts only a real JSON boolean for a flag: 1 or "true" leaves it as it was.
    bool Mostrar = false;
    std::string Tipo;
    std::string CorFundo;
    bool Administrador = false;
};
template <>
struct Describe<PlanoDeContas> {
    using R = PlanoDeContas;
    // The colour's key is corfundo here but cor_fundo_plano in Fluxo, so code that reads both
    // records needs both spellings.
    static constexpr auto fields = std::make_tuple(
        F("CodigoPlanoDeContas", "codigoplanodecontas", &R::CodigoPlanoDeContas),
        F("Descricao", "descricao", &R::Descricao), F("Mnemonico", "mnemonico", &R::Mnemonico),
        F("Mostrar", "mostrar", &R::Mostrar), F("Tipo", "tipo", &R::Tipo),
        F("CorFundo", "corfundo", &R::CorFundo), F("Administrador", "administrador", &R::Administrador));
};

struct Usuario {
    int64_t ID = 0;
    std::string Nome;
    // A member may share its class's name only while the class declares no constructor; adding one
    // to this struct would stop it compiling.
    std::string Usuario;
    std::string Senha;  // bcrypt hash; never written as JSON
    std::string Perfil;
    // This is an integer and not a flag: JSON carries it as a number, and a JSON true is ignored
    // when read.
    int64_t Ativo = 0;
    std::string DataCadastro;
    int64_t VersaoSessao = 0;  // what the user's session cookies must carry; never written as JSON
};
template <>
struct Describe<Usuario> {
    using R = Usuario;
    // The empty key of Senha and VersaoSessao works in both directions: ToJson skips them and
    // FromJson returns before looking them up, so JSON input cannot set either. ForEachField still
    // visits both, so code that goes by the template name does see them.
    static constexpr auto fields = std::make_tuple(
        F("ID", "id", &R::ID), F("Nome", "nome", &R::Nome), F("Usuario", "usuario", &R::Usuario),
        F("Senha", "", &R::Senha), F("Perfil", "perfil", &R::Perfil), F("Ativo", "ativo", &R::Ativo),
        F("DataCadastro", "datacadastro", &R::DataCadastro), F("VersaoSessao", "", &R::VersaoSessao));
};

// A smaller relative of the account record for the signed-in user; it has no member for the
// password hash, so the hash cannot travel with it. As in Usuario, the member named after the
// login shares its name with a type, here the Usuario record above.
struct SessionUser {
    int64_t ID = 0;
    std::string Nome;
    std::string Usuario;
    std::string Perfil;
    std::string Lang;
    int64_t SessionVersion = 0;  // the account's versao_sessao when the cookie was issued
};
template <>
struct Describe<SessionUser> {
    using R = SessionUser;
    // Unlike VersaoSessao in the account, SessionVersion has a JSON key, sv, because the value has
    // to travel with the session to be compared later.
    static constexpr auto fields = std::make_tuple(
        F("ID", "id", &R::ID), F("Nome", "nome", &R::Nome), F("Usuario", "usuario", &R::Usuario),
        F("Perfil", "perfil", &R::Perfil), F("Lang", "lang", &R::Lang), F("SessionVersion", "sv", &R::SessionVersion));
};
// The match is exact, so "Admin" and the empty default are both refused. It looks at the Perfil
// held in this session record, not at the account's stored one.
inline bool IsAdmin(const SessionUser& u) { return u.Perfil == "admin"; }

// A Programacao holds no list of its items, so ToJson writes the heading alone and ProgramacaoItem
// records have to be handled separately.
struct Programacao {
    int64_t Numero = 0;
    std::string NomeProgramacao;
    std::string DescricaoProgramacao;
    std::string NomeArquivoXLS;
};
template <>
struct Describe<Programacao> {
    using R = Programacao;
    static constexpr auto fields = std::make_tuple(
        F("Numero", "numero", &R::Numero), F("NomeProgramacao", "nome_programacao", &R::NomeProgramacao),
        F("DescricaoProgramacao", "descricao_programacao", &R::DescricaoProgramacao),
        F("NomeArquivoXLS", "nome_arquivo_xls", &R::NomeArquivoXLS));
};

struct ProgramacaoItem {
    int64_t ProgramacaoNumero = 0;
    int64_t Item = 0;
    std::string DescricaoItem;
    std::string CampoTabela;
    std::string CondDtMovIni;
    std::string CondDtMovFim;
    std::string CondDtOcorIni;
    std::string CondDtOcorFim;
    // This and Contas are single strings, unlike the lists PlanosContas and Caixas of
    // FiltrosFluxo, so they cannot be assigned across without converting.
    std::string PlanoDeContas;
    std::string Contas;
    std::string PosicaoDataInicialPlanilha;
    std::string PosicaoDataFinalPlanilha;
    std::string PosicaoResultadoPlanilha;
    std::string PastaPlanilha;
    // Confirmacao is text here but an integer in Fluxo; a JSON number under this key is therefore
    // ignored.
    std::string Confirmacao;
    std::string NumeroDocumento;
    std::string Historico;
};
template <>
struct Describe<ProgramacaoItem> {
    using R = ProgramacaoItem;
    static constexpr auto fields = std::make_tuple(
        F("ProgramacaoNumero", "programacao_numero", &R::ProgramacaoNumero),
        F("Item", "item", &R::Item), F("DescricaoItem", "descricao_item", &R::DescricaoItem),
        F("CampoTabela", "campo_tabela", &R::CampoTabela),
        F("CondDtMovIni", "cond_dt_mov_ini", &R::CondDtMovIni),
        F("CondDtMovFim", "cond_dt_mov_fim", &R::CondDtMovFim),
        F("CondDtOcorIni", "cond_dt_ocor_ini", &R::CondDtOcorIni),
        F("CondDtOcorFim", "cond_dt_ocor_fim", &R::CondDtOcorFim),
        F("PlanoDeContas", "plano_de_contas", &R::PlanoDeContas), F("Contas", "contas", &R::Contas),
        F("PosicaoDataInicialPlanilha", "posicao_data_inicial_planilha", &R::PosicaoDataInicialPlanilha),
        F("PosicaoDataFinalPlanilha", "posicao_data_final_planilha", &R::PosicaoDataFinalPlanilha),
        F("PosicaoResultadoPlanilha", "posicao_resultado_planilha", &R::PosicaoResultadoPlanilha),
        F("PastaPlanilha", "pasta_planilha", &R::PastaPlanilha),
        F("Confirmacao", "confirmacao", &R::Confirmacao),
        F("NumeroDocumento", "numerodocumento", &R::NumeroDocumento),
        F("Historico", "historico", &R::Historico));
};

struct BackupFile {
    std::string Nome;
    std::string Caminho;
    int64_t Tamanho = 0;
    std::string DataMod;    // RFC 3339 with the local offset
    std::string DataLocal;  // "YYYY-MM-DD HH:MM:SS" local time, for the page to format
    std::string DataFmt;    // DataLocal in the reader's language, filled by the page
    bool IsAtual = false;
    bool IsAutoSafety = false;
};
template <>
struct Describe<BackupFile> {
    using R = BackupFile;
    // DataLocal is left out, so it reaches neither JSON nor code that walks the fields; it is only
    // the input from which DataFmt is made.
    static constexpr auto fields = std::make_tuple(
        F("Nome", "nome", &R::Nome), F("Caminho", "caminho", &R::Caminho),
        F("Tamanho", "tamanho", &R::Tamanho), F("DataMod", "datamod", &R::DataMod),
        F("DataFmt", "data_fmt", &R::DataFmt), F("IsAtual", "is_atual", &R::IsAtual),
        F("IsAutoSafety", "is_auto_safety", &R::IsAutoSafety));
};

// Must stay above DashboardData, which holds lists of it.
struct TopPlano {
    std::string Plano;
    double Total = 0;
};
template <>
struct Describe<TopPlano> {
    static constexpr auto fields =
        std::make_tuple(F("Plano", "plano", &TopPlano::Plano), F("Total", "total", &TopPlano::Total));
};

struct EvolucaoDiaria {
    std::string Data;
    double Entradas = 0;
    double Saidas = 0;
};
template <>
struct Describe<EvolucaoDiaria> {
    using R = EvolucaoDiaria;
    static constexpr auto fields = std::make_tuple(
        F("Data", "data", &R::Data), F("Entradas", "entradas", &R::Entradas), F("Saidas", "saidas", &R::Saidas));
};

struct DashboardData {
    double TotalEntradas = 0;
    double TotalSaidas = 0;
    double Saldo = 0;
    std::vector<TopPlano> Despesas;
    // Shares its element type with Despesas, so a changed key in TopPlano alters both lists.
    std::vector<TopPlano> Receitas;
    std::vector<EvolucaoDiaria> Evolucao;
    std::string DataIni, DataFim;
    std::vector<std::string> Caixas, Planos;
    std::string CaixaText, PlanoText;
};
template <>
struct Describe<DashboardData> {
    using R = DashboardData;
    static constexpr auto fields = std::make_tuple(
        F("TotalEntradas", "total_entradas", &R::TotalEntradas),
        F("TotalSaidas", "total_saidas", &R::TotalSaidas), F("Saldo", "saldo", &R::Saldo),
        F("Despesas", "despesas", &R::Despesas), F("Receitas", "receitas", &R::Receitas),
        F("Evolucao", "evolucao", &R::Evolucao), F("DataIni", "data_ini", &R::DataIni),
        F("DataFim", "data_fim", &R::DataFim), F("Caixas", "caixas", &R::Caixas),
        F("Planos", "planos", &R::Planos), F("CaixaText", "caixa_text", &R::CaixaText),
        F("PlanoText", "plano_text", &R::PlanoText));
};

}  // namespace orlix::models
