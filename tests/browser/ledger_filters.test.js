'use strict';
// The ledger's filter panel and sorting in a real browser: filtering by
// history and by cash box, shift-click sorting on two columns, the date
// shortcuts (the week on a Sunday) and the deleted-entry check boxes.
const assert = require('node:assert/strict');
const { startLedger, addBox, addLine, addEntry, gridRows, gridUpdate } = require('./ledger_support');

module.exports = async function ledgerFilters(h) {
  const t = await startLedger(h);
  const { page } = t;
  try {
    const banco = await addBox(page, t.orlix.url, 'Banco Filtro');
    const vendas = await addLine(page, t.orlix.url, 'Vendas Filtro', 'VFL');
    await addEntry(page, t.orlix.url, { codigocontas: banco, codigoplanodecontas: vendas, datamovimento: '2027-03-02',
      numerodocumento: 'NF-2', historico: 'Aluguel de março', valorsaida: '300' });
    await addEntry(page, t.orlix.url, { codigocontas: banco, codigoplanodecontas: vendas, datamovimento: '2027-03-01',
      numerodocumento: 'NF-1', historico: 'Venda balcão', valorentrada: '100' });
    await addEntry(page, t.orlix.url, { codigocontas: banco, codigoplanodecontas: vendas, datamovimento: '2027-03-01',
      numerodocumento: 'NF-3', historico: 'Venda online', valorentrada: '250' });

    // History filter through the form.
    await page.goto(t.url('/'));
    await page.fill('input[name="historico"]', 'Venda');
    await gridUpdate(page, () => page.click('#btn-filtrar'));
    let rows = await gridRows(page);
    assert.deepEqual(rows.map((r) => r.numerodocumento).sort(), ['NF-1', 'NF-3']);
    assert.equal(await page.inputValue('input[name="historico"]'), 'Venda');

    // Cash-box filter: only the box's three entries, not the seeded ones.
    await page.fill('input[name="historico"]', '');
    await page.check(`#filter-caixas input[value="${banco}"]`);
    await gridUpdate(page, () => page.click('#btn-filtrar'));
    rows = await gridRows(page);
    assert.equal(rows.length, 3);
    assert.ok(rows.every((r) => r.codigocontas === banco));
    assert.ok(await page.isChecked(`#filter-caixas input[value="${banco}"]`));

    // Shift-click sorting: movement date, then (shift) entry value descending.
    await gridUpdate(page, () => page.click('th[data-sort="f.datamovimento"]'));
    await gridUpdate(page, () => page.click('th[data-sort="f.valorentrada"]', { modifiers: ['Shift'] }));
    await gridUpdate(page, () => page.click('th[data-sort="f.valorentrada"]', { modifiers: ['Shift'] }));
    const url = new URL(page.url());
    assert.equal(url.searchParams.get('sort_cols'), 'f.datamovimento_ASC,f.valorentrada_DESC');
    assert.equal(url.searchParams.get('pagina'), '1');
    const indicators = await page.$$eval('th .sort-indicator', (els) => els.map((e) => e.textContent));
    assert.deepEqual(indicators, ['▲1', '▼2']);
    rows = await gridRows(page);
    assert.deepEqual(rows.map((r) => r.numerodocumento), ['NF-3', 'NF-1', 'NF-2']);
    assert.ok(await page.isChecked(`#filter-caixas input[value="${banco}"]`), 'sorting keeps the filters');

    // A plain click on the only sorted column flips it, then removes it.
    await gridUpdate(page, () => page.click('th[data-sort="f.historico"]'));
    assert.equal(new URL(page.url()).searchParams.get('sort_cols'), 'f.historico_ASC');
    await gridUpdate(page, () => page.click('th[data-sort="f.historico"]'));
    assert.equal(new URL(page.url()).searchParams.get('sort_cols'), 'f.historico_DESC');
    await gridUpdate(page, () => page.click('th[data-sort="f.historico"]'));
    assert.equal(new URL(page.url()).searchParams.get('sort_cols'), '');
    assert.equal(await page.$$eval('th .sort-indicator', (els) => els.length), 0);

    // Shortcuts, on a Sunday: the week is the Monday six days earlier to that Sunday.
    await page.clock.setFixedTime(new Date(2027, 2, 14, 10, 0, 0));  // Sunday 14 March 2027
    await page.goto(t.url('/'));
    await page.fill('input[name="periodo_oco_ini"]', '2027-01-01');
    await page.check('input[name="atalho_hoje"]');
    assert.equal(await page.inputValue('input[name="periodo_mov_ini"]'), '2027-03-14');
    await page.check('input[name="atalho_semana"]');
    assert.equal(await page.isChecked('input[name="atalho_hoje"]'), false);
    assert.equal(await page.inputValue('input[name="periodo_mov_ini"]'), '2027-03-08');
    assert.equal(await page.inputValue('input[name="periodo_mov_fim"]'), '2027-03-14');
    assert.equal(await page.inputValue('input[name="periodo_oco_ini"]'), '', 'other dates are cleared');
    await page.check('input[name="atalho_mes"]');
    assert.equal(await page.inputValue('input[name="periodo_mov_ini"]'), '2027-03-01');
    assert.equal(await page.inputValue('input[name="periodo_mov_fim"]'), '2027-03-31');
    await page.check('input[name="cadastrado_hoje"]');
    assert.equal(await page.inputValue('input[name="periodo_mov_ini"]'), '');
    assert.equal(await page.inputValue('input[name="periodo_cad_ini"]'), '2027-03-14');
    assert.equal(await page.isChecked('input[name="atalho_mes"]'), false);

    // The two deleted-entry boxes exclude each other.
    await page.check('#mostrar_excluidos');
    await page.check('#somente_excluidos');
    assert.equal(await page.isChecked('#mostrar_excluidos'), false);
    await page.check('#mostrar_excluidos');
    assert.equal(await page.isChecked('#somente_excluidos'), false);

    // Deleted-only with no deleted entries: the red message.
    await page.goto(t.url('/?somente_excluidos=1'));
    const empty = page.locator('td.grid-empty.text-danger');
    assert.match(await empty.textContent(), /excluído/);
    assert.deepEqual(t.errors, []);
  } finally {
    await t.stop();
  }
};
