'use strict';
// The financial reports from the main page's report window: the summary in
// the viewer, closed from its own button back to the form, the Excel button
// of the report page, the form's Excel button producing a download, and the
// balance forecast over the horizon chosen in the form.
// A stand-in xdg-open on PATH records what the server asks to open, so no
// desktop program starts.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const PASSWORD = 'relatorios-123';

function fakeOpener() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orlix-opener-'));
  const log = path.join(dir, 'opened.txt');
  fs.writeFileSync(path.join(dir, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`, { mode: 0o755 });
  return {
    dir,
    opened: () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8').split('\n').filter(Boolean) : []),
    remove: () => fs.rmSync(dir, { recursive: true, force: true }),
  };
}

async function waitFor(check, what, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (check()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`timed out waiting for ${what}`);
}

module.exports = async function reports(h) {
  const opener = fakeOpener();
  const orlix = await h.startOrlix({ env: { ORLIX_ADMIN_PASSWORD: PASSWORD, PATH: `${opener.dir}:${process.env.PATH}` } });
  const browser = await h.launchBrowser();
  try {
    const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1366, height: 900 } });
    const page = await context.newPage();
    await h.login(page, orlix.url, 'admin', PASSWORD);

    const saved = await page.request.post(`${orlix.url}/fluxo/salvar`, {
      form: {
        codigofluxo: '0', datamovimento: '2026-01-15', dataocorrencia: '2026-01-15', codigocontas: '5858',
        codigoplanodecontas: '1', valorentrada: '1234,50', valorsaida: '0', confirmacao: '1',
        numerodocumento: 'NF<77>&', historico: 'Venda navegador', redirect: '/',
      },
      maxRedirects: 0,
    });
    assert.ok([200, 303].includes(saved.status()), `entry save answered ${saved.status()}`);

    await page.goto(`${orlix.url}/`);
    await page.click('#menu-relatorios .menu-button');
    await page.click('#menu-relatorios [data-action="relatorio"]');
    assert.ok(await page.isVisible('#relatorio-modal'));
    await page.uncheck('#rel-filtrar-mov');
    await page.fill('#relatorio-form input[name="documento"]', 'NF<77>&');

    // The summary opens in the viewer.
    await page.click('#relatorio-form .js-report[data-tipo="sintetico"]');
    assert.ok(await page.isVisible('#relatorio-view-modal'));
    const frame = page.frameLocator('#iframe-relatorio-view');
    await frame.locator('h1').waitFor();
    assert.equal(await frame.locator('h1').innerText(), 'Relatório Sintético por Plano de Contas');
    assert.equal(await frame.locator('.filter-bar').innerText(), "Filtros: Documento: 'NF<77>&'");
    const rows = await frame.locator('table.rep-table tbody tr').allInnerTexts();
    assert.equal(rows.length, 2, rows.join('\n'));
    assert.match(rows[0], /REC - Receitas\s+1\.234,50\s+0,00\s+1\.234,50/);
    assert.match(rows[1], /RESULTADO->:\s+1\.234,50/);
    await h.screenshot(page, 'reports-summary');

    // The page's own Excel button: the browser downloads the workbook and the
    // page says where the program kept its copy; nothing claims Excel opened.
    const [viewerDownload] = await Promise.all([page.waitForEvent('download'), frame.locator('.btn-excel').click()]);
    assert.match(viewerDownload.suggestedFilename(), /^Relatório_Sintético_por_Plano_de_Contas_\d{4}-\d{2}-\d{2}\.xlsx$/);
    await frame.locator('#excel-note.done').waitFor();
    const note = await frame.locator('#excel-note').innerText();
    assert.match(note, /baixada pelo navegador\. Uma cópia ficou salva em .*saida.*Relatório_Sintético_por_Plano_de_Contas_\d{8}_\d{6}\.xlsx/);
    assert.doesNotMatch(note, /Aberto/);
    assert.equal(opener.opened().length, 0, 'no program is started');
    await h.screenshot(page, 'reports-excel-downloaded');

    // Its close button brings the form back, as the user left it.
    await frame.locator('.btn-close').click();
    await page.waitForSelector('#relatorio-view-modal', { state: 'hidden' });
    assert.ok(await page.isVisible('#relatorio-modal'));
    assert.equal(await page.inputValue('#relatorio-form input[name="documento"]'), 'NF<77>&');

    // The form's Excel button exports the report chosen beside it, downloaded
    // by the browser.
    await page.selectOption('#rel-excel-tipo', 'dre');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#rel-btn-excel')]);
    assert.match(download.suggestedFilename(), /^Demonstrativo_de_Resultado_Mensal.*\.xlsx$/);
    const file = await download.path();
    const bytes = fs.readFileSync(file);
    assert.equal(bytes.subarray(0, 2).toString(), 'PK', 'an xlsx is a zip file');
    await page.waitForSelector('#rel-excel-note.done');
    assert.match(await page.textContent('#rel-excel-note'), /Uma cópia ficou salva em/);
    assert.equal(opener.opened().length, 0);
    const savedFiles = fs.readdirSync(path.join(orlix.dataDir, 'saida')).filter((f) => f.endsWith('.xlsx'));
    assert.equal(savedFiles.length, 2, savedFiles.join(', '));

    // The balance forecast over the next 90 days names the day a pending
    // payment takes the balance below zero (the starter entries set aside,
    // so the day and the amount are this test's own).
    execFileSync('sqlite3', ['-cmd', '.timeout 5000', path.join(orlix.dataDir, 'orlix.sqlite'),
      "DELETE FROM fluxo WHERE historico <> 'Venda navegador';"]);
    const due = new Date();
    due.setDate(due.getDate() + 40);
    const pad = (n) => String(n).padStart(2, '0');
    const dueIso = `${due.getFullYear()}-${pad(due.getMonth() + 1)}-${pad(due.getDate())}`;
    const pending = await page.request.post(`${orlix.url}/fluxo/salvar`, {
      form: {
        codigofluxo: '0', datamovimento: dueIso, dataocorrencia: dueIso, codigocontas: '5858',
        codigoplanodecontas: '1', valorentrada: '0', valorsaida: '5000,00', confirmacao: '0',
        numerodocumento: 'BOLETO', historico: 'Fornecedor', redirect: '/',
      },
      maxRedirects: 0,
    });
    assert.ok([200, 303].includes(pending.status()), `entry save answered ${pending.status()}`);
    await page.selectOption('#rel-dias', '90');
    await page.click('#relatorio-form .js-report[data-tipo="previsao"]');
    await frame.locator('h1', { hasText: 'Previsão' }).waitFor();
    assert.equal(await page.textContent('#relatorio-view-title'), 'Listagem Financeira - Previsão de saldo');
    assert.equal(await frame.locator('h1').innerText(), 'Relatório de Previsão de Saldo');
    assert.equal(await frame.locator('.filter-bar').innerText(), 'Filtros: Horizonte: 90 dias');
    assert.equal(await frame.locator('table.rep-table tbody tr:not(.subtotal-row):not(.grand-total-row)').count(), 90);
    const dueText = `${pad(due.getDate())}/${pad(due.getMonth() + 1)}/${due.getFullYear()}`;
    assert.equal(await frame.locator('.forecast-negative').innerText(),
      `Saldo negativo previsto em ${dueText} (-3.765,50)`);
    await frame.locator('.forecast-negative').scrollIntoViewIfNeeded();
    await h.screenshot(page, 'reports-forecast');
    // Its help button opens the forecast's own panel.
    await frame.locator('.btn-help').click();
    await page.waitForSelector('[data-help-panel="previsao"].active');
    assert.match(await page.textContent('[data-help-panel="previsao"]'), /Projeta o saldo dia a dia/);
    assert.ok(!(await page.isVisible('[data-help-panel="sintetico"]')));
    await h.screenshot(page, 'reports-forecast-help');
  } finally {
    await browser.close();
    await orlix.stop();
    opener.remove();
  }
};
