'use strict';
// A change the database refuses is told to the user, in the page language,
// and leaves the screen showing what is really stored: a clear of an entry
// and a new cash box, each made to fail by a trigger that aborts the write
// (as a full disk or a damaged page would).
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { startLedger, addBox, addEntry, gridRows, gridUpdate } = require('./ledger_support');

module.exports = async function ledgerFailures(h) {
  const t = await startLedger(h);
  const { page } = t;
  const sql = (text) => execFileSync('sqlite3', ['-cmd', '.timeout 5000', path.join(t.orlix.dataDir, 'orlix.sqlite'), text]);
  try {
    const box = await addBox(page, t.orlix.url, 'Caixa Loja');
    await addEntry(page, t.orlix.url, { codigocontas: box, numerodocumento: 'NF-9', historico: 'Venda', valorentrada: '80' });
    sql("CREATE TRIGGER falha_fluxo BEFORE UPDATE ON fluxo BEGIN SELECT RAISE(ABORT, 'disco cheio'); END;");
    sql("CREATE TRIGGER falha_contas BEFORE INSERT ON contas BEGIN SELECT RAISE(ABORT, 'disco cheio'); END;");

    await page.goto(t.url('/?historico=Venda'));
    await page.click('#grid-body tr[data-numerodocumento="NF-9"] .js-status');
    await gridUpdate(page, () => page.click('#status-submit'));
    assert.equal(await page.textContent('#page-notice'), 'Não foi possível baixar o lançamento. Nada foi alterado.');
    assert.match(await page.getAttribute('#page-notice', 'class'), /error/);
    const row = (await gridRows(page)).find((r) => r.numerodocumento === 'NF-9');
    assert.equal(row.baixado, '0', 'still open, as stored');
    assert.ok(new URL(page.url()).search.includes('historico=Venda'), 'the filter is kept');
    await h.screenshot(page, 'ledger-failed-clear');

    // The cash-box window stays open, says the box was not saved and keeps
    // what was typed.
    await page.goto(t.url('/?modal_contas=1'));
    await page.click('#conta-descricao');
    await page.keyboard.type('Banco Novo');
    await page.click('#contas-form button[name="salvar_conta"]');
    await page.waitForSelector('#contas-modal .window-message');
    assert.ok(await page.isVisible('#contas-modal'));
    assert.match(await page.textContent('#contas-modal .window-message'), /^Não foi possível salvar o caixa/);
    assert.equal(await page.inputValue('#conta-descricao'), 'Banco Novo');
    assert.equal(await page.locator('#contas-table tr[data-descricao="Banco Novo"]').count(), 0);
    await h.screenshot(page, 'ledger-failed-box-save');

    // Once the disk is fine again the same save goes through.
    sql('DROP TRIGGER falha_contas;');
    await Promise.all([page.waitForNavigation(), page.click('#contas-form button[name="salvar_conta"]')]);
    assert.equal(await page.locator('#contas-table tr[data-descricao="Banco Novo"]').count(), 1);

    sql('DROP TRIGGER falha_fluxo;');
    await page.goto(t.url('/?historico=Venda'));
    await page.click('#grid-body tr[data-numerodocumento="NF-9"] .js-status');
    await gridUpdate(page, () => page.click('#status-submit'));
    assert.equal(await page.locator('#page-notice').count(), 0, 'a clear that worked needs no notice');
    assert.equal((await gridRows(page)).find((r) => r.numerodocumento === 'NF-9').baixado, '1');
    assert.deepEqual(t.errors, []);
  } finally {
    await t.stop();
  }
};
