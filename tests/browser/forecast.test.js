'use strict';
// Planning ahead from the ledger: twelve monthly installments made in the
// entry editor (previewed, then saved in one go) and a monthly recurrence
// made in its window, both then seen in the grid, and the first day the
// projected balance goes negative named on the dashboard.
const assert = require('node:assert/strict');
const {startLedger, addBox, gridRows, gridUpdate} = require('./ledger_support');

module.exports = async function forecast(h) {
    const t = await startLedger(h);
    const {page} = t;
    try {
        const box = await addBox(page, t.orlix.url, 'Banco');
        await page.goto(t.url('/?historico=Notebook&sort_cols=f.codigofluxo_ASC'));

        // Installments from the editor: typed as a user types, previewed, saved.
        await page.click('#btn-add');
        await page.selectOption('#mov-codigocontas', box);
        await page.click('#mov-numerodocumento');
        await page.keyboard.type('NB');
        await page.click('#mov-historico');
        await page.keyboard.type('Notebook parcelado');
        await page.click('#mov-valorsaida');
        await page.keyboard.type('1.000,00');
        await page.click('#mov-btn-installments');
        await page.fill('#mov-parcelas', '');
        await page.click('#mov-parcelas');
        await page.keyboard.type('12');
        await page.click('#mov-btn-preview');
        await page.waitForSelector('#mov-installments-preview:not(.hidden)');
        const preview = await page.$$eval(
            '#mov-installments-preview tbody tr',
            (rows) => rows.map((tr) => Array.from(tr.cells).map((td) => td.textContent)));
        assert.equal(preview.length, 12);
        assert.equal(preview[0][3], 'NB 1/12');
        assert.equal(preview[0][4], '83,37', 'the leftover cents go to the first');
        assert.equal(preview[11][4], '83,33');
        assert.equal(await page.textContent('#mov-installments-preview tfoot td.num'), '1.000,00');
        await h.screenshot(page, 'forecast-installments-preview');
        await gridUpdate(page, () => page.click('#mov-btn-save-installments'));
        const rows = await gridRows(page);
        assert.deepEqual(rows.map((r) => r.numerodocumento), Array.from({length: 12}, (_, i) => `NB ${i + 1}/12`));
        assert.ok(rows.every((r) => r.baixado === '0'), 'every installment is pending');
        assert.ok(!(await page.isVisible('#movimento-modal')), 'the editor closes after the save');
        await h.screenshot(page, 'forecast-installments-grid');

        // A monthly recurrence from the menu's window, typed as a user types.
        await page.goto(t.url('/?historico=Aluguel&sort_cols=f.codigofluxo_ASC'));
        await page.click('#menu-cadastros .menu-button');
        await page.click('#menu-cadastros [data-action="recorrencias"]');
        const frame = page.frameLocator('#recorrencias-frame');
        await frame.locator('#rec-codigocontas').selectOption(box);
        await frame.locator('#rec-historico').click();
        await page.keyboard.type('Aluguel da loja');
        await frame.locator('#rec-valorsaida').click();
        await page.keyboard.type('5.000,00');
        await frame.locator('#rec-termino').selectOption('quantidade');
        await frame.locator('#rec-quantidade').fill('');
        await frame.locator('#rec-quantidade').click();
        await page.keyboard.type('6');
        await frame.locator('#rec-btn-save').click();
        await frame.locator('#recurrence-message.success').waitFor();
        const listed = await frame.locator('#recurrence-table tbody tr').allTextContents();
        assert.equal(listed.length, 1);
        assert.match(listed[0], /Aluguel da loja/);
        await h.screenshot(page, 'forecast-recurrences');
        await gridUpdate(page, () => page.click('#recorrencias-modal .modal-close'));
        const rent = await gridRows(page);
        assert.equal(rent.length, 6, 'six monthly rents in the grid');
        assert.ok(rent.every((r) => r.historico === 'Aluguel da loja' && r.valorsaida === '5000' && r.baixado === '0'));

        // The dashboard names the first negative day: today, when the first
    // installment and the first rent fall due on an empty box.
    await page.click('[data-action="dashboard"]');
    await page.click('#dashboard-form button[type="submit"]');
    const dash = page.frameLocator('#dashboard-frame');
    const today = new Date();
    const p2 = (n) => String(n).padStart(2, '0');
    const todayText = `${p2(today.getDate())}/${p2(today.getMonth() + 1)}/${today.getFullYear()}`;
    await dash.locator('#previsao-negativo:not(.hidden)').waitFor();
    assert.equal(await dash.locator('#previsao-negativo').textContent(),
      `Saldo negativo previsto em ${todayText} (R$ -5.083,37)`);
    assert.match(await dash.locator('#previsao-minimo').textContent(), /^R\$ -/);
    await h.screenshot(page, 'forecast-dashboard');

    assert.deepEqual(t.errors, []);
    } finally {
        await t.stop();
    }
};
