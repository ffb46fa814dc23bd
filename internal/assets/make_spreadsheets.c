/*
 * Writes the built-in workbook templates into the folder given as the only
 * argument. Run at build time; the results are embedded into the program, so
 * no binary workbook lives in the source tree.
 *
 * Each template is a check sheet: the report runner writes the period into
 * C4/C5 and the computed sums into the yellow input cells; the formulas do the
 * rest when the workbook is opened. The "VARIAVEL nnn" markers beside the
 * inputs tell the user which cell a report item should fill.
 */
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <xlsxwriter.h>

#define INPUT_FILL 0xFFF2CC
#define HEADER_FILL 0xD9E1F2
#define MARKER_COLOR 0x7F7F7F
#define TITLE_COLOR 0x1F3864

typedef struct {
    lxw_format *title;
    lxw_format *label;
    lxw_format *text;
    lxw_format *header;
    lxw_format *date_input;
    lxw_format *value_input;
    lxw_format *subtotal;
    lxw_format *total;
    lxw_format *marker;
    lxw_format *share;
    lxw_format *share_total;
} Formats;

static lxw_format *bordered(lxw_workbook *wb) {
    lxw_format *f = workbook_add_format(wb);
    format_set_border(f, LXW_BORDER_THIN);
    return f;
}

static Formats make_formats(lxw_workbook *wb) {
    Formats f;
    f.title = workbook_add_format(wb);
    format_set_bold(f.title);
    format_set_font_size(f.title, 14);
    format_set_font_color(f.title, TITLE_COLOR);

    f.label = workbook_add_format(wb);
    format_set_bold(f.label);

    f.text = workbook_add_format(wb);

    f.header = workbook_add_format(wb);
    format_set_bold(f.header);
    format_set_bg_color(f.header, HEADER_FILL);
    format_set_bottom(f.header, LXW_BORDER_THIN);

    /* The runner writes the dates as formatted text. */
    f.date_input = bordered(wb);
    format_set_num_format(f.date_input, "@");
    format_set_align(f.date_input, LXW_ALIGN_CENTER);
    format_set_bg_color(f.date_input, INPUT_FILL);

    f.value_input = bordered(wb);
    format_set_num_format(f.value_input, "#,##0.00");
    format_set_bg_color(f.value_input, INPUT_FILL);

    f.subtotal = workbook_add_format(wb);
    format_set_bold(f.subtotal);
    format_set_num_format(f.subtotal, "#,##0.00");
    format_set_top(f.subtotal, LXW_BORDER_THIN);

    f.total = workbook_add_format(wb);
    format_set_bold(f.total);
    format_set_num_format(f.total, "#,##0.00");
    format_set_top(f.total, LXW_BORDER_THIN);
    format_set_bottom(f.total, LXW_BORDER_DOUBLE);

    f.marker = workbook_add_format(wb);
    format_set_italic(f.marker);
    format_set_font_color(f.marker, MARKER_COLOR);

    f.share = workbook_add_format(wb);
    format_set_num_format(f.share, "0.00%");

    f.share_total = workbook_add_format(wb);
    format_set_bold(f.share_total);
    format_set_num_format(f.share_total, "0.00%");
    return f;
}

static void write_period(lxw_worksheet *ws, const Formats *f, const char *title) {
    worksheet_write_string(ws, 1, 1, title, f->title);             /* B2 */
    worksheet_write_string(ws, 3, 1, "Data Inicial :", f->label);  /* B4 */
    worksheet_write_blank(ws, 3, 2, f->date_input);                /* C4 */
    worksheet_write_string(ws, 4, 1, "Data Final :", f->label);    /* B5 */
    worksheet_write_blank(ws, 4, 2, f->date_input);                /* C5 */
}

static void write_input(lxw_worksheet *ws, const Formats *f, lxw_row_t row, const char *label, int marker) {
    char text[32];
    snprintf(text, sizeof text, "VARIAVEL %03d", marker);
    worksheet_write_string(ws, row, 1, label, f->text);   /* B */
    worksheet_write_blank(ws, row, 4, f->value_input);    /* E */
    worksheet_write_string(ws, row, 5, text, f->marker);  /* F */
}

static void write_result(lxw_worksheet *ws, lxw_row_t row, const char *label, const char *formula,
                         lxw_format *label_format, lxw_format *value_format) {
    worksheet_write_string(ws, row, 1, label, label_format);
    worksheet_write_formula_num(ws, row, 4, formula, value_format, 0);
}

typedef struct {
    const char *sheet;
    const char *title;
    const char *inputs[4]; /* E7, E8, E11, E12 */
    const char *results[3]; /* E9, E13, E15 */
    int first_marker;
} CheckSheet;

/* Screen and paper look of every template sheet: no grid, A4 portrait, one
 * page wide. */
static void set_page(lxw_worksheet *ws) {
    worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
    worksheet_set_portrait(ws);
    worksheet_set_paper(ws, 9); /* A4 */
    worksheet_fit_to_pages(ws, 1, 0);
}

/* Rows 7-9 and 11-13 are two sub-checks; row 15 compares them. */
static void write_check_sheet(lxw_workbook *wb, const Formats *f, const CheckSheet *c) {
    lxw_worksheet *ws = workbook_add_worksheet(wb, c->sheet);
    set_page(ws);
    worksheet_set_column(ws, 0, 0, 3, NULL);
    worksheet_set_column(ws, 1, 1, 36, NULL);
    worksheet_set_column(ws, 2, 2, 14, NULL);
    worksheet_set_column(ws, 3, 3, 3, NULL);
    worksheet_set_column(ws, 4, 4, 18, NULL);
    worksheet_set_column(ws, 5, 5, 16, NULL);
    write_period(ws, f, c->title);

    worksheet_write_string(ws, 5, 1, "Descrição", f->header); /* row 6 */
    worksheet_write_blank(ws, 5, 2, f->header);
    worksheet_write_blank(ws, 5, 3, f->header);
    worksheet_write_string(ws, 5, 4, "Valor", f->header);
    worksheet_write_string(ws, 5, 5, "Variável", f->header);

    write_input(ws, f, 6, c->inputs[0], c->first_marker);      /* row 7 */
    write_input(ws, f, 7, c->inputs[1], c->first_marker + 1);  /* row 8 */
    write_result(ws, 8, c->results[0], "=E7-E8", f->label, f->subtotal);
    write_input(ws, f, 10, c->inputs[2], c->first_marker + 2); /* row 11 */
    write_input(ws, f, 11, c->inputs[3], c->first_marker + 3); /* row 12 */
    write_result(ws, 12, c->results[1], "=E12-E11", f->label, f->subtotal);
    write_result(ws, 14, c->results[2], "=E9-E13", f->label, f->total);
}

static const CheckSheet kTurnover = {
    "ABA 001", "Conferência de Faturamento",
    {"Vendas brutas", "Devoluções e cancelamentos", "Notas fiscais canceladas", "Notas fiscais emitidas"},
    {"Faturamento líquido", "Faturamento fiscal", "Diferença a conferir"},
    1};

static const CheckSheet kRawMaterial = {
    "ABA 002", "Conferência de Matéria-Prima",
    {"Compras de matéria-prima", "Devoluções a fornecedores", "Requisições devolvidas ao estoque",
     "Requisições para a produção"},
    {"Compras líquidas", "Consumo líquido", "Diferença a conferir"},
    5};

/* G4, G6, G8, G10 are inputs; G12 is what remains of the turnover; column F
 * shows each line as a share of the turnover (zero while it is empty). */
static void write_tax_sheet(lxw_workbook *wb, const Formats *f) {
    static const struct {
        lxw_row_t row;
        const char *label;
        int marker;
        const char *share;
    } inputs[] = {
        {3, "ICMS", 1, "=IF($G$6=0,0,G4/$G$6)"},
        {5, "Faturamento", 2, NULL},
        {7, "Outros impostos", 3, "=IF($G$6=0,0,G8/$G$6)"},
        {9, "Custo direto dos produtos", 4, "=IF($G$6=0,0,G10/$G$6)"},
    };
    lxw_worksheet *ws = workbook_add_worksheet(wb, "ABA 001");
    set_page(ws);
    worksheet_set_column(ws, 0, 0, 3, NULL);
    worksheet_set_column(ws, 1, 1, 16, NULL);
    worksheet_set_column(ws, 2, 2, 14, NULL);
    worksheet_set_column(ws, 3, 3, 3, NULL);
    worksheet_set_column(ws, 4, 4, 30, NULL);
    worksheet_set_column(ws, 5, 5, 10, NULL);
    worksheet_set_column(ws, 6, 6, 18, NULL);
    worksheet_set_column(ws, 7, 7, 16, NULL);
    write_period(ws, f, "Conferência de Impostos");

    for (size_t i = 0; i < sizeof inputs / sizeof inputs[0]; ++i) {
        char marker[32];
        snprintf(marker, sizeof marker, "VARIAVEL %03d", inputs[i].marker);
        worksheet_write_string(ws, inputs[i].row, 4, inputs[i].label, f->label);
        if (inputs[i].share) worksheet_write_formula_num(ws, inputs[i].row, 5, inputs[i].share, f->share, 0);
        worksheet_write_blank(ws, inputs[i].row, 6, f->value_input);
        worksheet_write_string(ws, inputs[i].row, 7, marker, f->marker);
    }
    worksheet_write_string(ws, 11, 4, "Margem de contribuição", f->label); /* row 12 */
    worksheet_write_formula_num(ws, 11, 5, "=IF($G$6=0,0,G12/$G$6)", f->share_total, 0);
    worksheet_write_formula_num(ws, 11, 6, "=G6-G4-G8-G10", f->total, 0);
}

static int finish(lxw_workbook *wb, const char *path) {
    lxw_error error = workbook_close(wb);
    if (error != LXW_NO_ERROR) {
        fprintf(stderr, "make_spreadsheets: %s: %s\n", path, lxw_strerror(error));
        return 1;
    }
    return 0;
}

static lxw_workbook *start(const char *folder, const char *name, char *path, size_t size) {
    /* A fixed creation time keeps the output the same from build to build. */
    static lxw_doc_properties properties;
    memset(&properties, 0, sizeof properties);
    properties.title = "Modelo de relatório";
    properties.author = "Orlix";
    properties.company = "Orlix";
    properties.created = 1704067200; /* 2024-01-01 00:00:00 UTC */

    snprintf(path, size, "%s/%s", folder, name);
    lxw_workbook *wb = workbook_new(path);
    if (wb) workbook_set_properties(wb, &properties);
    return wb;
}

static int build_programacao(const char *folder, const char *name, int sheets) {
    char path[4096];
    lxw_workbook *wb = start(folder, name, path, sizeof path);
    if (!wb) return 1;
    Formats f = make_formats(wb);
    write_check_sheet(wb, &f, &kTurnover);
    write_check_sheet(wb, &f, &kRawMaterial);
    if (sheets > 2) workbook_add_worksheet(wb, "ABA 003");
    return finish(wb, path);
}

static int build_programacao_4(const char *folder) {
    char path[4096];
    lxw_workbook *wb = start(folder, "programacao_4.xlsx", path, sizeof path);
    if (!wb) return 1;
    Formats f = make_formats(wb);
    write_tax_sheet(wb, &f);
    return finish(wb, path);
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <output-folder>\n", argv[0]);
        return 2;
    }
    int failed = build_programacao(argv[1], "programacao.xlsx", 3);
    failed |= build_programacao(argv[1], "programacao_2.xlsx", 2);
    failed |= build_programacao_4(argv[1]);
    return failed;
}
