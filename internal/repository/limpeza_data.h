#pragma once
// The fixed content that the cleanup and the demonstration load write.
#include <string_view>

namespace orlix::repository::limpeza_data {

// One text in Portuguese, English and Spanish.
struct Tri {
    const char* pt;
    const char* en;
    const char* es;
    // lang is already normalised to "pt", "en" or "es".
    const char* In(std::string_view lang) const { return lang == "en" ? en : lang == "es" ? es : pt; }
};

struct ChartLine {
    int code;
    char tipo;  // 'R' revenue, 'D' expense
    const char* corFundo;
    Tri descricao;
    Tri mnemonico;
};

struct DemoBox {
    int code;
    Tri descricao;
    int administrador;
};

struct DemoUser {
    int id;
    const char* login;
    Tri nome;
    const char* perfil;
    bool administrator;  // gets the administrator password, else the demonstration one
};

struct DemoProgramme {
    Tri nome;
    Tri descricao;
    Tri arquivo;
};

// Fields left out stay NULL; nullptr marks a NULL among those named.
struct DemoItem {
    int item;
    Tri descricao;
    const char* campoTabela;
    const char* condDtOcorIni;
    const char* condDtOcorFim;
    const char* planoDeContas;
    const char* contas;
    const char* posicaoDataInicial;
    const char* posicaoDataFinal;
    const char* posicaoResultado;
    const char* pastaPlanilha;
    const char* confirmacao;
};

struct DemoEntry {
    int number;
    int days;  // offset from today, for both dates
    int box;
    int chart;
    double in;
    double out;
    int confirmed;
    char deleted;  // 'N' or 'S'
    const char* user;
    Tri documento;
    Tri historico;
};

extern const Tri kCleanBoxes[2];
extern const Tri kCleanAdminName;
extern const ChartLine kCleanChart[13];
extern const DemoBox kDemoBoxes[5];
extern const ChartLine kDemoChart[17];
extern const DemoUser kDemoUsers[2];
extern const DemoProgramme kDemoProgramme;
extern const DemoItem kDemoItems[2];
extern const DemoEntry kDemoEntries[48];

}  // namespace orlix::repository::limpeza_data
