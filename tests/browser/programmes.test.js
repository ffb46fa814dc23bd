'use strict';
// The spreadsheet report page in a real browser: a programme and an item
// created through its windows, a run for one month, and the workbook
// downloaded both from the run window's link and as a direct download.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');

const PASSWORD = 'navegador-123';

module.exports = async function programmes(h) {
  const orlix = await h.startOrlix({ env: { ORLIX_ADMIN_PASSWORD: PASSWORD } });
  const browser = await h.launchBrowser();
  try {
    const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1366, height: 900 } });
    const page = await context.newPage();
    await h.login(page, orlix.url, 'admin', PASSWORD);

    // One confirmed entry in January 2026 for the item to add up.
    const saved = await page.request.post(`${orlix.url}/fluxo/salvar`, {
      form: {
        codigofluxo: '0', datamovimento: '2026-01-15', dataocorrencia: '2026-01-15', codigocontas: '1',
        codigoplanodecontas: '1', valorentrada: '1234,50', valorsaida: '0', confirmacao: '1',
        numerodocumento: 'NF-77', historico: 'Venda navegador', redirect: '/',
      },
      maxRedirects: 0,
    });
    assert.ok([200, 303].includes(saved.status()), `entry save answered ${saved.status()}`);

    await page.goto(`${orlix.url}/relatorios`);
    assert.equal(await page.title(), 'Relatório Genérico - Orlix');

    // New programme through its editor; the page comes back with it selected.
    await page.click('#btn-new-program');
    await page.fill('#nome_programacao', 'Teste Navegador');
    await page.fill('#nome_arquivo_xls', 'programacao.xlsx');
    await page.fill('#descricao_programacao', 'criado pelo teste');
    await Promise.all([page.waitForURL(/programacao_numero=1/), page.click('#btn-save-program')]);
    assert.equal(await page.inputValue('#sel-programacao'), '1');

    // New item: incoming amounts of the month into E7, dates into C4 and C5.
    await page.click('#btn-new-item');
    assert.equal(await page.inputValue('#item'), '1');
    await page.fill('#descricao_item', 'Receitas do mês');
    await page.selectOption('#campo_tabela', 'valorentrada');
    await page.selectOption('#cond_dt_mov_ini', '>=');
    await page.selectOption('#cond_dt_mov_fim', '<=');
    await page.fill('#posicao_data_inicial_planilha', 'C4');
    await page.fill('#posicao_data_final_planilha', 'C5');
    await page.fill('#posicao_resultado_planilha', 'E7');
    await page.fill('#pasta_planilha', 'ABA 001');
    await page.selectOption('#confirmacao', '1');
    await Promise.all([page.waitForNavigation(), page.click('#btn-save-item')]);
    const row = page.locator('#items-grid tbody tr').first();
    assert.match(await row.innerText(), /Receitas do mês\s+Valor Entrada\s+>=\s+<=/);

    // Run for January.
    await page.click('#btn-print-program');
    await page.fill('#data_inicial', '2026-01-01');
    await page.fill('#data_final', '2026-01-31');
    await Promise.all([page.waitForNavigation(), page.click('#btn-generate')]);
    assert.equal(await page.isVisible('#modal-run'), true);
    assert.match(await page.innerText('#run-success'), /OK: 1 itens calculados com sucesso\./);
    const sql = await page.inputValue('#sql-preview');
    assert.match(sql, /^-- Prog 1 - Item 1 - Receitas do mês\nSELECT\n/);
    assert.match(sql, /datamovimento >= '2026-01-01'\n {2}AND datamovimento < '2026-02-01'\n {2}AND confirmacao = '1';$/);
    await h.screenshot(page, 'programmes-run');

    // The run window's download link serves the saved workbook.
    const href = await page.getAttribute('#link-download', 'href');
    assert.match(href, /^\/saida\/relatorio_1_\d{8}_\d{6}\.xlsx$/);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#link-download')]);
    const file = await download.path();
    const bytes = fs.readFileSync(file);
    assert.equal(bytes.subarray(0, 2).toString('latin1'), 'PK');
    // "ABA 001" is the template's first sheet: the month's sum sits in E7.
    const sheet = execFileSync('unzip', ['-p', file, 'xl/worksheets/sheet1.xml']).toString();
    assert.match(sheet, /<c r="E7"[^>]*><v>1234\.5<\/v><\/c>/);

    // Closing the window forgets the run in the address bar.
    await page.click('#modal-run .modal-close');
    assert.equal(await page.isVisible('#modal-run'), false);
    assert.ok(!page.url().includes('gerar_relatorio'), page.url());

    // The direct download names the programme.
    const direct = await page.request.get(
      `${orlix.url}/relatorios?programacao_numero=1&gerar_relatorio=1&data_inicial=2026-01-01&data_final=2026-01-31&baixar_excel=1`);
    assert.equal(direct.status(), 200);
    assert.equal(direct.headers()['content-type'],
      'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet');
    assert.match(direct.headers()['content-disposition'],
      /^attachment; filename="relatorio_Teste_Navegador_\d{8}\.xlsx"; filename\*=UTF-8''relatorio_Teste_Navegador_\d{8}\.xlsx$/);
  } finally {
    await browser.close();
    await orlix.stop();
  }
};
