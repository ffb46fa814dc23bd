'use strict';
// Infinite loading: 230 entries show as 100, then 100 more and 30 more as the
// grid is scrolled; the running balance goes on without a jump; a failed
// load can be retried; the indicator ends with "all records loaded".
const assert = require('node:assert/strict');
const { startLedger, addBox, post, gridRows, brMoney } = require('./ledger_support');

module.exports = async function ledgerPaging(h) {
  const t = await startLedger(h);
  const { page } = t;
  try {
    const box = await addBox(page, t.orlix.url, 'Rolagem');
    for (let i = 1; i <= 230; i++) {
      const day = String((i % 28) + 1).padStart(2, '0');
      await post(page, t.orlix.url, '/fluxo/salvar', {
        codigocontas: box, datamovimento: `2027-04-${day}`, numerodocumento: `R${i}`, historico: `Linha ${i}`,
        valorentrada: i % 3 === 0 ? '' : String(i), valorsaida: i % 3 === 0 ? '12.5' : '', gravar_movimento: '1',
      });
    }
    // The scroll asks for the rows after the last one shown, handing back its
    // entry code and running balance in cents.
    const cursors = [];
    page.on('request', (req) => {
        const u = new URL(req.url());
        if (u.searchParams.has('depois_de'))
            cursors.push([u.searchParams.get('depois_de'), u.searchParams.get('saldo_depois_de')]);
    });
    await page.goto(t.url(`/?caixa[]=${box}`));
    assert.equal((await gridRows(page)).length, 100);
    assert.match(await page.textContent('#paging-hint'), /Role/);

    const scrollToEnd = () => page.$eval('#grid-wrap', (el) => { el.scrollTop = el.scrollHeight; });
    await scrollToEnd();
    await page.waitForFunction(() => document.querySelectorAll('#grid-body tr.row-mov').length === 200);

    // A load that fails steps back and offers a retry.
    const thirdPage = (url) => url.searchParams.get('pagina') === '3';
    await page.route(thirdPage, (route) => route.abort());
    await scrollToEnd();
    await page.waitForFunction(() => document.getElementById('btn-load-more').textContent === 'Tentar novamente');
    assert.equal(await page.textContent('#paging-hint'), 'Erro ao carregar. Tente novamente.');
    assert.equal(await page.getAttribute('#totals-bar', 'data-pagina'), '2');
    await page.unroute(thirdPage);
    await page.click('#btn-load-more');
    await page.waitForFunction(() => document.querySelectorAll('#grid-body tr.row-mov').length === 230);
    await page.waitForSelector('.paging-done');
    assert.match(await page.textContent('.paging-done'), /Todos os registros foram carregados/);

    // The running balance continues across the loaded pages.
    const rows = await gridRows(page);
    let expected = 0;
    for (const row of rows) {
      expected += Number(row.valorentrada) - Number(row.valorsaida);
      assert.equal(brMoney(row.balance), Math.round(expected * 100) / 100, `balance of ${row.numerodocumento}`);
    }
    assert.equal(new Set(rows.map((r) => r.codigofluxo)).size, 230, 'no row twice');
    const shownLast = (n) => [rows[n - 1].codigofluxo, String(Math.round(brMoney(rows[n - 1].balance) * 100))];
    assert.deepEqual(cursors[0], shownLast(100));
    assert.deepEqual(cursors[cursors.length - 1], shownLast(200));
    await h.screenshot(page, 'ledger-paging-third');
    assert.equal(new URL(page.url()).searchParams.get('pagina'), null, 'the address bar is not changed');
    assert.deepEqual(t.errors, []);
  } finally {
    await t.stop();
  }
};
