'use strict';
// Entry changes from the ledger page: add, edit, copy, confirm, reverse,
// delete and restore, each landing back on the same filtered view; the
// editor opened at load; hostile texts shown literally.
const assert = require('node:assert/strict');
const { startLedger, addBox, addLine, gridRows, localIso, gridUpdate } = require('./ledger_support');

module.exports = async function ledgerEntries(h) {
  const t = await startLedger(h);
  const { page } = t;
  try {
    const box = await addBox(page, t.orlix.url, 'Operações');
    const line = await addLine(page, t.orlix.url, 'Serviços', 'SRV', '#bbf7d0');
    const view = `/?caixa[]=${box}&historico=Op&sort_cols=f.codigofluxo_ASC`;
    const viewSearch = async () => new URL(page.url()).search;
    await page.goto(t.url(view));
    const filtered = await viewSearch();
    const saveAndReturn = async (selector) => {
      await gridUpdate(page, () => page.click(selector));
      assert.equal(await viewSearch(), filtered, 'back on the same filtered view');
    };
    const rowByDoc = async (doc) => (await gridRows(page)).find((r) => r.numerodocumento === doc);
    const clickRow = (doc) => page.click(`#grid-body tr[data-numerodocumento="${doc}"] td:nth-child(3)`);

    // Add.
    await page.click('#btn-add');
    assert.equal(await page.textContent('#mov-title'), 'Novo Lançamento');
    assert.equal(await page.inputValue('#mov-datamovimento'), localIso(new Date()));
    assert.equal(await page.inputValue('#mov-dataocorrencia'), localIso(new Date()));
    await page.selectOption('#mov-codigocontas', box);
    await page.selectOption('#mov-codigoplanodecontas', line);
    await page.fill('#mov-datamovimento', '2027-05-03');
    await page.fill('#mov-numerodocumento', 'OP-1');
    await page.fill('#mov-historico', 'Op inicial');
    await page.fill('#mov-valorentrada', '150.5');
    await saveAndReturn('#mov-btn-save');
    let row = await rowByDoc('OP-1');
    assert.equal(row.historico, 'Op inicial');
    assert.equal(row.valorentrada, '150.5');
    assert.equal(row.bg, '#bbf7d0', 'painted in its chart colour');

    // Edit (double click), fields come from the row.
    await page.dblclick('#grid-body tr[data-numerodocumento="OP-1"] td:nth-child(4)');
    assert.equal(await page.textContent('#mov-title'), 'Alterar Lançamento');
    assert.equal(await page.inputValue('#mov-codigofluxo'), row.codigofluxo);
    assert.equal(await page.inputValue('#mov-valorentrada'), '150,50', 'shown in the page language');
    assert.equal(await page.inputValue('#mov-valorsaida'), '');
    assert.equal(await page.inputValue('#mov-datamovimento'), '2027-05-03');
    assert.ok(await page.isVisible('#mov-btn-delete'));
    assert.ok(!(await page.isVisible('#mov-btn-save-copy')));
    await page.fill('#mov-historico', 'Op editada');
    await saveAndReturn('#mov-btn-save');
    row = await rowByDoc('OP-1');
    assert.equal(row.historico, 'Op editada');

    // Copy through the sidebar: a new entry with the same values.
    await clickRow('OP-1');
    await page.click('#btn-copy');
    assert.equal(await page.textContent('#mov-title'), 'Novo Lançamento (Cópia)');
    assert.equal(await page.inputValue('#mov-codigofluxo'), '');
    assert.ok(await page.isVisible('#mov-btn-save-copy'));
    assert.ok(!(await page.isVisible('#mov-btn-save')));
    await page.fill('#mov-numerodocumento', 'OP-2');
    await saveAndReturn('#mov-btn-save-copy');
    assert.equal((await gridRows(page)).length, 2);
    assert.equal((await rowByDoc('OP-2')).historico, 'Op editada');

    // Confirm, then reverse, through the status cell.
    await page.click('#grid-body tr[data-numerodocumento="OP-2"] .js-status');
    assert.match(await page.textContent('#status-title'), /^Baixar Lançamento #\d+$/);
    assert.equal(await page.inputValue('#status-form input[name="acao"]'), 'baixar');
    assert.equal(await page.textContent('#status-details .value-in'), '+ R$ 150,50');
    await saveAndReturn('#status-submit');
    assert.equal((await rowByDoc('OP-2')).baixado, '1');
    await page.click('#grid-body tr[data-numerodocumento="OP-2"] .js-status');
    assert.equal(await page.inputValue('#status-form input[name="acao"]'), 'estornar');
    assert.equal(await page.$eval('#status-submit', (b) => getComputedStyle(b).backgroundColor), 'rgb(234, 88, 12)');
    await saveAndReturn('#status-submit');
    assert.equal((await rowByDoc('OP-2')).baixado, '0');

    // Delete through the sidebar.
    await clickRow('OP-2');
    await page.click('#btn-delete');
    assert.equal(await page.textContent('#excluir-message strong'), 'OP-2');
    assert.match(await page.textContent('#excluir-details'), /Valor: R\$ 150,50/);
    await saveAndReturn('#excluir-submit');
    assert.equal(await rowByDoc('OP-2'), undefined);

    // Restore, from a view that shows deleted entries.
    await page.goto(t.url(`${view}&mostrar_excluidos=1`));
    const withDeleted = await viewSearch();
    row = await rowByDoc('OP-2');
    assert.match(row.classes, /row-excluido/);
    await page.dblclick('#grid-body tr[data-numerodocumento="OP-2"] td:nth-child(4)');
    assert.match(await page.textContent('#restaurar-message'), /excluído e não pode ser alterado/);
    await page.click('#restaurar-modal [data-close]');
    await page.click('#grid-body tr[data-numerodocumento="OP-2"] .js-restore');
    await gridUpdate(page, () => page.click('#restaurar-submit'));
    assert.equal(await viewSearch(), withDeleted);
    assert.doesNotMatch((await rowByDoc('OP-2')).classes, /row-excluido/);

    // The editor opens at load in new mode with both dates today.
    await page.goto(t.url('/?modal_aberto=1'));
    assert.ok(await page.isVisible('#movimento-modal'));
    assert.equal(await page.textContent('#mov-title'), 'Novo Lançamento');
    assert.equal(await page.inputValue('#mov-datamovimento'), localIso(new Date()));
    assert.equal(await page.inputValue('#mov-codigofluxo'), '');

    // Hostile texts are shown as typed, in the grid and in the editor.
    const evil = `<img src=x onerror="window.__hit=1">'"&`;
    await page.selectOption('#mov-codigocontas', box);
    await page.fill('#mov-historico', `Op ${evil}`);
    await page.fill('#mov-numerodocumento', 'OP-X');
    await page.fill('#mov-valorentrada', '1');
    await gridUpdate(page, () => page.click('#mov-btn-save'));
    await page.goto(t.url(view));
    assert.equal(await page.textContent('#grid-body tr[data-numerodocumento="OP-X"] td:nth-child(4)'), `Op ${evil}`);
    await page.dblclick('#grid-body tr[data-numerodocumento="OP-X"] td:nth-child(4)');
    assert.equal(await page.inputValue('#mov-historico'), `Op ${evil}`);
    assert.equal(await page.evaluate(() => window.__hit), undefined);
    assert.deepEqual(t.errors, []);
  } finally {
    await t.stop();
  }
};
