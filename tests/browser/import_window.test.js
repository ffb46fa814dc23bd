'use strict';
// The import window of the main page: uploading the legacy CSV export
// answers in the window and refreshes the grid behind it without a reload.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { startLedger, gridRows } = require('./ledger_support');

const LEGACY = path.join(__dirname, '..', 'import', 'fixtures', 'legacy');
const FIXTURE = path.join(LEGACY, 'fluxo_export.csv');

module.exports = async function importWindow(h) {
  const t = await startLedger(h);
  const { page } = t;
  try {
    // A marker file next to the program offers the import in the menu.
    fs.writeFileSync(path.join(t.orlix.workDir, 'importar.txt'), '');
    await page.goto(t.url('/?periodo_mov_ini=2024-01-01&periodo_mov_fim=2025-12-31'));
    await page.waitForLoadState('networkidle');
    const before = await gridRows(page);
    await page.evaluate(() => { window.__notReloaded = true; });

    await page.click('#menu-cadastros .menu-button');
    await page.click('#menu-cadastros [data-action="import"]');
    assert.ok(await page.isVisible('#import-modal'));
    await page.setInputFiles('#import-file', FIXTURE);
    await page.selectOption('#import-table', 'todas');
    await page.click('#import-submit');

    // The file's entries use codes this fresh database does not have: the
    // window lists them and imports only once told to.
    await page.waitForSelector('#import-codes-confirm', { timeout: 60000 });
    assert.match(await page.textContent('#import-status'), /códigos que não existem/);
    await page.click('#import-codes-confirm');
    await page.waitForSelector('#import-status .message.success', { timeout: 60000 });
    const text = await page.textContent('#import-status');
    assert.match(text, /fluxo: 60 lidos\/60 inseridos/);
    assert.match(text, /Total lidos: 60 \| Inseridos\/Atualizados: 60/);
    assert.ok(await page.isVisible('#import-modal'), 'the window stays open');
    assert.doesNotMatch(text, /Cópia de segurança/, 'adding entries replaces nothing and needs no copy');

    // 57 of the 60 entries are live; the deleted ones stay out of the grid.
    await page.waitForFunction(() => document.querySelectorAll('#grid-body tr.row-mov').length >= 57, null,
      { timeout: 20000 });
    const after = await gridRows(page);
    assert.ok(after.length > before.length);
    const historicos = after.map((r) => r.cells.join(' '));
    assert.ok(historicos.some((c) => c.includes('Pagamento "urgente", fornecedor Distribuidora Ribeirão')),
      'an imported entry is in the refreshed grid');
    assert.equal(await page.evaluate(() => window.__notReloaded), true, 'the page was not reloaded');
    assert.equal(await page.evaluate(() => window._importRealizadoComSucesso), true);

    // The same file again, now replacing: the answer says where the previous
    // data was copied before it was replaced.
    await page.check('#import-replace');
    await page.click('#import-replace-confirm');
    await page.keyboard.type(await page.getAttribute('#import-replace-confirm', 'data-word'));
    await page.click('#import-submit');
    await page.waitForSelector('#import-status .message.success, #import-codes-confirm', { timeout: 60000 });
    if (await page.isVisible('#import-codes-confirm')) await page.click('#import-codes-confirm');
    await page.waitForSelector('#import-status .message.success', { timeout: 60000 });
    const replaced = await page.textContent('#import-status');
    const copy = replaced.match(/Cópia de segurança dos dados anteriores: (\S+_orlix_auto_antes_importacao\.sqlite)/);
    assert.ok(copy, replaced);
    assert.ok(fs.existsSync(copy[1]), copy[1]);
    await h.screenshot(page, 'import-window-safety-copy');

    // All tables of the Access file with one of them refusing its rows: the
    // window says the import is incomplete, and since the other tables were
    // written, the grid behind it is refreshed all the same.
    const sql = (text) => execFileSync('sqlite3', ['-cmd', '.timeout 5000', path.join(t.orlix.dataDir, 'orlix.sqlite'), text]);
    sql("CREATE TRIGGER falha_plano BEFORE INSERT ON planodecontas BEGIN SELECT RAISE(ABORT, 'disco cheio'); END;");
    const version = await page.evaluate(() => Number(document.documentElement.getAttribute('data-grid-version') || 0));
    await page.setInputFiles('#import-file', path.join(LEGACY, 'dravik.mdb'));
    await page.selectOption('#import-table', 'todas');
    await page.click('#import-submit');
    await page.waitForSelector('#import-status .message.error, #import-codes-confirm', { timeout: 60000 });
    if (await page.isVisible('#import-codes-confirm')) await page.click('#import-codes-confirm');
    await page.waitForSelector('#import-status .message.error', { timeout: 60000 });
    assert.match(await page.textContent('#import-status'), /Importação incompleta!.*planodecontas/s);
    await page.waitForFunction((v) => Number(document.documentElement.getAttribute('data-grid-version')) > v, version,
      { timeout: 20000 });
    assert.equal(await page.evaluate(() => window.__notReloaded), true, 'refreshed in place');
    await h.screenshot(page, 'import-window-incomplete');
    sql('DROP TRIGGER falha_plano;');

    const temp = path.join(t.orlix.dataDir, 'backups', 'temp_import');
    assert.deepEqual(fs.existsSync(temp) ? fs.readdirSync(temp) : [], []);
  } finally {
    await t.stop();
  }
};
