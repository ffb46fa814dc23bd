'use strict';
// Everyday actions answer and guard: the users window says why a save failed
// and keeps the form, searches ignore case and accents, the export holds what
// the grid shows in the user's language, empty grids and inverted periods
// explain themselves, the keyboard drives the grid, the import never replaces
// without a typed word, and a window that changed data reloads the ledger.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startLedger, addBox, addEntry, addUser, gridRows, openWindows, gridUpdate } = require('./ledger_support');

module.exports = async function everydayWindows(h) {
  const t = await startLedger(h);
  const { page } = t;
  try {
    const box = await addBox(page, t.orlix.url, 'Loja');
    await addEntry(page, t.orlix.url, { codigocontas: box, historico: 'Conta ELÉTRICA', valorsaida: '120,00', datamovimento: '2027-03-01' });
    await addEntry(page, t.orlix.url, { codigocontas: box, historico: 'conta eletrica', valorsaida: '80,00', datamovimento: '2027-03-02' });
    await addEntry(page, t.orlix.url, { codigocontas: box, historico: 'Desconto 50%', valorentrada: '10,00', datamovimento: '2027-03-03' });
    await addUser(page, t.orlix.url, 'Bia', 'bia', 'bia-senha');
    const view = `/?caixa[]=${box}&sort_cols=f.datamovimento_ASC`;

    // ---- search as people type: case, accents and % literal
    await page.goto(t.url(view));
    await page.fill('input[name="historico"]', '');
    await page.type('input[name="historico"]', 'elétrica');
    await gridUpdate(page, () => page.press('input[name="historico"]', 'Enter'));
    assert.deepEqual((await gridRows(page)).map((r) => r.historico), ['Conta ELÉTRICA', 'conta eletrica']);
    await page.goto(t.url(`${view}&historico=${encodeURIComponent('%')}`));
    assert.deepEqual((await gridRows(page)).map((r) => r.historico), ['Desconto 50%']);

    // ---- export: the filtered rows, in the page language's form
    await page.goto(t.url(`${view}&historico=ELETRICA`));
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#btn-export')]);
    const csv = fs.readFileSync(await download.path(), 'utf8');
    assert.ok(csv.startsWith('\ufeffCódigo;Código do Caixa;Caixa;Data Movimento'), csv.slice(0, 80));
    const lines = csv.trim().split('\n');
    assert.equal(lines.length, 3, 'the header and the two filtered entries');
    assert.match(lines[1], /;01\/03\/2027;.*;Conta ELÉTRICA;.*;0,00;120,00;/);

    // ---- empty grid: says which filters hide everything, and clears them
    await page.goto(t.url(`${view}&historico=nada-disso`));
    assert.match(await page.textContent("#grid-empty"), /Nenhum registro encontrado.\s*Nenhum lançamento com os filtros em uso:\s*Hist/);
    await h.screenshot(page, 'everyday-empty-filtered');
    await Promise.all([page.waitForNavigation(), page.click('#btn-clear-filters')]);
    assert.equal(new URL(page.url()).search, '');

    // ---- inverted period refused before anything is sent
    await page.goto(t.url(view));
    const iniText = page.locator('input[name="periodo_mov_ini"]').locator('xpath=preceding-sibling::input[contains(@class,"date-text")]');
    const fimText = page.locator('input[name="periodo_mov_fim"]').locator('xpath=preceding-sibling::input[contains(@class,"date-text")]');
    await iniText.click();
    await page.keyboard.type('31/03/2027');
    await fimText.click();
    await page.keyboard.type('01/03/2027');
    const before = page.url();
    await page.click('#btn-filtrar');
    await page.waitForTimeout(300);
    assert.equal(page.url(), before, 'nothing was sent');
    assert.ok(await page.isVisible('#filter-form .range-error'));
    await h.screenshot(page, 'everyday-range-inverted');

    // ---- keyboard on the grid
    await page.goto(t.url(view));
    await page.click('#grid-body tr.row-mov:nth-child(1) td:nth-child(3)');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.getAttribute('#grid-body tr.row-mov.selected', 'data-historico'), 'conta eletrica');
    await page.keyboard.press('Enter');
    assert.ok(await page.isVisible('#movimento-modal'));
    assert.equal(await page.inputValue('#mov-historico'), 'conta eletrica');
    // Escape on a half-filled editor asks first; refusing keeps it open.
    await page.click('#mov-historico');
    await page.keyboard.type(' alterada');
    page.once('dialog', (d) => d.dismiss());
    await page.keyboard.press('Escape');
    assert.ok(await page.isVisible('#movimento-modal'), 'kept after "cancel"');
    page.once('dialog', (d) => d.accept());
    await page.keyboard.press('Escape');
    assert.ok(!(await page.isVisible('#movimento-modal')), 'closed after "ok"');
    await page.click('#grid-body tr.row-mov:nth-child(1) td:nth-child(3)');
    await page.keyboard.press('Delete');
    assert.ok(await page.isVisible('#excluir-modal'), 'Delete asks to delete');
    await page.click('#excluir-modal [data-close="excluir-modal"]');

    // ---- users window: says why, keeps the form, hint only when editing
    await page.click('#menu-cadastros .menu-button');
    await page.click('#menu-cadastros [data-action="usuarios"]');
    assert.ok(await page.isVisible('#usuario-senha-hint-new'));
    assert.ok(!(await page.isVisible('#usuario-senha-hint-edit')));
    await page.type('#usuario-nome', 'Outra Bia');
    await page.type('#usuario-login', 'bia');
    await page.type('#usuario-senha', 'segredo-longo');
    await page.click('#usuarios-form button[name="salvar_usuario"]');
    await page.waitForSelector('#usuarios-message:not(.hidden)');
    assert.match(await page.textContent('#usuarios-message'), /login já é usado/);
    assert.equal(await page.inputValue('#usuario-nome'), 'Outra Bia', 'the form keeps what was typed');
    await page.fill('#usuario-login', 'bia2');
    await page.fill('#usuario-senha', 'abc');
    await page.click('#usuarios-form button[name="salvar_usuario"]');
    await page.waitForFunction(() => /pelo menos 4/.test(document.getElementById('usuarios-message').textContent));
    await h.screenshot(page, 'everyday-users-refused');
    await page.fill('#usuario-senha', 'abcd');
    await Promise.all([page.waitForNavigation(), page.click('#usuarios-form button[name="salvar_usuario"]')]);
    assert.match(await page.textContent('#usuarios-message'), /Usuário salvo/);
    await page.click('#usuarios-table tr[data-usuario="bia2"] .js-usuario-edit');
    assert.ok(await page.isVisible('#usuario-senha-hint-edit'));
    await page.click('[data-close="usuarios-modal"]');

    // ---- import window: replace unticked, typed word required, safety copy told
    fs.writeFileSync(path.join(t.orlix.workDir, 'importar.txt'), '');
    await page.goto(t.url(view));
    await page.click('#menu-cadastros .menu-button');
    await page.click('#menu-cadastros [data-action="import"]');
    assert.equal(await page.isChecked('#import-replace'), false, 'replace is never the default');
    await page.check('#import-replace');
    assert.match(await page.textContent('#import-replace-box'), /cópia de segurança/);
    await page.setInputFiles('#import-file', path.join(__dirname, '..', 'import', 'fixtures', 'legacy', 'fluxo_export.csv'));
    await page.click('#import-submit');
    assert.match(await page.textContent('#import-status'), /Digite SUBSTITUIR/);
    await h.screenshot(page, 'everyday-import-replace');
    assert.equal((await gridRows(page)).length, 3, 'nothing was replaced');
    await page.click('#import-btn-close');

    // ---- a window that changed data reloads the ledger when closed
    await page.evaluate(() => { window.__sameLoad = true; });
    await page.click('#menu-cadastros .menu-button');
    await page.click('#menu-cadastros [data-action="limpeza"]');
    const frame = page.frameLocator('#limpeza-frame');
    await frame.locator('body').waitFor();
    // The body can be there before the first load event has counted it; a
    // reload sent before that event would replace it, and the count would
    // never reach two.
    await page.waitForFunction(() => document.getElementById('limpeza-frame').loads >= 1);
    await page.evaluate(() => {
      const f = document.getElementById('limpeza-frame');
      f.contentWindow.location.reload();  // stands for a form post inside the window
    });
    await page.waitForFunction(() => document.getElementById('limpeza-frame').loads >= 2);
    // What the window's work stands for, made from another tab: a new box,
    // and an entry in the box the ledger shows.
    const other = await t.context.newPage();
    const fresh = await addBox(other, t.orlix.url, 'Caixa Nova');
    await addEntry(other, t.orlix.url, { codigocontas: box, historico: 'Depois da janela', valorentrada: '7' });
    await other.close();
    await gridUpdate(page, () => page.click('#limpeza-modal [data-close="limpeza-modal"]'));
    assert.equal(await page.evaluate(() => window.__sameLoad), true, 'refreshed in place, not reloaded');
    assert.ok((await gridRows(page)).some((r) => r.historico === 'Depois da janela'), 'the grid is fresh');
    assert.equal(await page.locator(`#filter-caixas input[value="${fresh}"]`).count(), 1, 'the filter lists are fresh');
    assert.equal(await page.locator(`#mov-codigocontas option[value="${fresh}"]`).count(), 1, 'the editor is fresh');
    assert.equal(await page.locator(`#contas-table tr[data-codigo="${fresh}"]`).count(), 1, 'the boxes window is fresh');
    assert.deepEqual(await openWindows(page), []);
    assert.deepEqual(t.errors, []);
  } finally {
    await t.stop();
  }
};
