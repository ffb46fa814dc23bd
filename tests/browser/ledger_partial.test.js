'use strict';
// Filters, sorting and entry saves update the grid in place: the page stays
// the same document, the address bar follows (a reload shows the same view),
// and the save notice and highlight still come. When the grid part cannot be
// had, the full page is loaded instead, and a save already sent is never
// sent twice.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { startLedger, addBox, addEntry, gridRows, gridUpdate } = require('./ledger_support');

module.exports = async function ledgerPartial(h) {
  const t = await startLedger(h);
  const { page } = t;
  try {
    const box = await addBox(page, t.orlix.url, 'Caixa Parcial');
    for (const [doc, historico, valor] of [['P-1', 'Venda manhã', '30'], ['P-2', 'Compra papel', '12'], ['P-3', 'Venda tarde', '50']])
      await addEntry(page, t.orlix.url, { codigocontas: box, numerodocumento: doc, historico, valorentrada: valor });
    await page.goto(t.url(`/?caixa[]=${box}`));
    await page.evaluate(() => { window.sameDocument = true; });
    const docs = async () => (await gridRows(page)).map((r) => r.numerodocumento);
    const total = () => page.textContent('.total-entries .total-value');

    // Filter typed as a user types, then Enter.
    await page.click('input[name="historico"]');
    await page.keyboard.type('venda');
    await gridUpdate(page, () => page.keyboard.press('Enter'));
    assert.deepEqual((await docs()).sort(), ['P-1', 'P-3']);
    assert.equal(await total(), '80,00');
    assert.equal(new URL(page.url()).searchParams.get('historico'), 'venda');

    // Sort by history, descending on the second click.
    await gridUpdate(page, () => page.click('th[data-sort="f.historico"]'));
    await gridUpdate(page, () => page.click('th[data-sort="f.historico"]'));
    assert.deepEqual(await docs(), ['P-3', 'P-1']);
    assert.equal(await page.textContent('th[data-sort="f.historico"] .sort-indicator'), '▼');
    assert.equal(new URL(page.url()).searchParams.get('sort_cols'), 'f.historico_DESC');

    // Save from the editor: notice, highlighted row, new totals, no reload.
    await page.dblclick('#grid-body tr[data-numerodocumento="P-1"] td:nth-child(4)');
    await page.fill('#mov-valorentrada', '');
    await page.click('#mov-valorentrada');
    await page.keyboard.type('45');
    await gridUpdate(page, () => page.click('#mov-btn-save'));
    assert.equal(await page.isVisible('#movimento-modal'), false, 'the editor closes after a save');
    assert.equal(await page.textContent('#page-notice'), 'Lançamento salvo.');
    assert.match(await page.getAttribute('#grid-body tr[data-numerodocumento="P-1"]', 'class'), /selected/);
    assert.equal(await total(), '95,00');
    assert.equal(await page.evaluate(() => window.sameDocument), true, 'no page was loaded');
    const address = page.url();
    assert.ok(!address.includes('parte=') && !address.includes('fluxo_msg'), address);
    await h.screenshot(page, 'ledger-partial-saved');

    // A save the server refuses keeps the editor and what was typed: here
    // the entry was removed meanwhile.
    await page.dblclick('#grid-body tr[data-numerodocumento="P-3"] td:nth-child(4)');
    await page.fill('#mov-historico', 'Venda tarde revista');
    execFileSync('sqlite3', ['-cmd', '.timeout 5000', path.join(t.orlix.dataDir, 'orlix.sqlite'),
      "DELETE FROM fluxo WHERE numerodocumento = 'P-3';"]);
    await gridUpdate(page, () => page.click('#mov-btn-save'));
    assert.match(await page.textContent('#page-notice'), /não existe mais/);
    assert.equal(await page.isVisible('#movimento-modal'), true, 'the editor stays open');
    assert.equal(await page.inputValue('#mov-historico'), 'Venda tarde revista');
    assert.deepEqual(await docs(), ['P-1']);
    await h.screenshot(page, 'ledger-partial-refused');
    page.once('dialog', (d) => d.accept());  // leaving what was typed is asked first
    await page.click('[data-close="movimento-modal"]');

    // The address shows the same view after a reload.
    await page.reload();
    assert.deepEqual(await docs(), ['P-1']);
    assert.equal(await total(), '45,00');
    assert.equal(await page.locator('#page-notice').count(), 0, 'the notice is shown once');

    // Without the grid part the page falls back to full loads: a filter
    // still applies, and a save is made once and reported.
    await page.route(/parte=grade/, (route) => route.fulfill({ status: 500, body: 'falha' }));
    await page.fill('input[name="historico"]', 'papel');
    await Promise.all([page.waitForNavigation(), page.press('input[name="historico"]', 'Enter')]);
    assert.deepEqual(await docs(), ['P-2']);
    await page.dblclick('#grid-body tr[data-numerodocumento="P-2"] td:nth-child(4)');
    await page.fill('#mov-historico', 'Compra papel A4');
    await Promise.all([page.waitForNavigation(), page.click('#mov-btn-save')]);
    assert.equal(await page.textContent('#page-notice'), 'Lançamento salvo.');
    assert.ok(!page.url().includes('parte='), page.url());
    await page.unroute(/parte=grade/);
    await page.goto(t.url(`/?caixa[]=${box}&historico=papel`));
    assert.deepEqual((await gridRows(page)).map((r) => r.historico), ['Compra papel A4'], 'saved once');
    assert.deepEqual(t.errors, []);
  } finally {
    await t.stop();
  }
};
