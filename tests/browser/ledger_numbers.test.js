'use strict';
// Right rows and right numbers on the ledger page:
// - entries deleted in the legacy encoding "S" (the demonstration data has
//   two) show and act as deleted: red row, struck through, the restore
//   window instead of the delete one;
// - under a user sort with many ties, the next page's running balance goes
//   on from the last row of the first page;
// - the shortcuts mean the user's local day in a zone where the UTC date is
//   another one (the same zone for the server and the browser, as on one
//   desktop).
const assert = require('node:assert/strict');
const { startLedger, addBox, addLine, post, gridRows, brMoney, gridUpdate } = require('./ledger_support');

// A zone whose date differs from UTC's right now: fourteen hours east from
// 10:00 UTC on, twelve hours west before.
function zoneAwayFromUtcDate() {
  return new Date().getUTCHours() >= 10 ? 'Pacific/Kiritimati' : 'Etc/GMT+12';
}

async function deletedInTheLegacyEncoding(t) {
  const { page } = t;
  // The demonstration load answers with its summary page (200), not a redirect.
  const loaded = await page.request.post(t.url('/limpar_base'), {
    form: { acao_demo: '1', confirmacao_demo: 'DEMO', idioma_demo: 'pt' },
  });
  assert.equal(loaded.status(), 200);
  await page.goto(t.url('/?somente_excluidos=1'));
  const rows = await gridRows(page);
  assert.equal(rows.length, 2, 'the two deleted demonstration entries');
  for (const row of rows) {
    assert.equal(row.excluido, '1', `data-excluido of ${row.codigofluxo}`);
    assert.match(row.classes, /row-excluido/);
  }
  const first = page.locator('#grid-body tr.row-mov').first();
  const decoration = await first.locator('td.col-doc').evaluate((td) => getComputedStyle(td).textDecorationLine);
  assert.match(decoration, /line-through/);
  await first.click();
  await page.click('#btn-delete');
  await page.waitForSelector('#restaurar-modal.open');
  assert.equal(await page.isVisible('#excluir-modal.open'), false, 'no delete window for a deleted entry');
}

async function balanceAcrossPagesUnderASort(t) {
  const { page } = t;
  const box = await addBox(page, t.orlix.url, 'Empates');
  const lines = [await addLine(page, t.orlix.url, 'Linha A', 'LA'), await addLine(page, t.orlix.url, 'Linha B', 'LB')];
  for (let i = 1; i <= 150; i++) {
    await post(page, t.orlix.url, '/fluxo/salvar', {
      codigocontas: box, codigoplanodecontas: lines[i % 2], datamovimento: `2027-05-${String((i % 9) + 1).padStart(2, '0')}`,
      numerodocumento: `E${i}`, historico: `Empate ${i}`, valorentrada: i % 4 ? String(i * 3) : '', valorsaida: i % 4 ? '' : String(i * 7),
      gravar_movimento: '1',
    });
  }
  await page.goto(t.url(`/?caixa[]=${box}&sort_cols=cont_ASC`));
  assert.equal((await gridRows(page)).length, 100);
  await page.$eval('#grid-wrap', (el) => { el.scrollTop = el.scrollHeight; });
  await page.waitForFunction(() => document.querySelectorAll('#grid-body tr.row-mov').length === 150);
  const rows = await gridRows(page);
  let expected = 0;
  for (const row of rows) {
    expected += Number(row.valorentrada) - Number(row.valorsaida);
    assert.equal(brMoney(row.balance), Math.round(expected * 100) / 100, `balance of ${row.numerodocumento}`);
  }
  assert.equal(new Set(rows.map((r) => r.codigofluxo)).size, 150, 'no row twice');
  assert.deepEqual(rows.map((r) => r.plano), [...rows.map((r) => r.plano)].sort(), 'sorted by chart line');
}

// A chart line of type "C" keeps its type when edited and saved without
// touching the type, and a box save keeps the ledger's filters and opens no
// other window afterwards.
async function chartTypeAndWindows(t) {
  const { page } = t;
  const line = await addLine(page, t.orlix.url, 'Credito Legado', 'CL', '#ffffff', 'C');
  await page.goto(t.url('/?historico=nada-assim'));
  await page.click('#menu-cadastros .menu-button');
  await page.click('#menu-cadastros [data-action="planos"]');
  await page.click(`#planos-table tr[data-codigo="${line}"] .js-plano-edit`);
  assert.equal(await page.inputValue('#plano-tipo'), 'C');
  await page.fill('#plano-descricao', 'Credito Legado 2');
  await Promise.all([page.waitForNavigation(), page.click('#planos-form [name="salvar_plano"]')]);
  assert.equal(await page.getAttribute(`#planos-table tr[data-codigo="${line}"]`, 'data-tipo'), 'C');
  const back = new URL(page.url());
  assert.equal(back.searchParams.get('historico'), 'nada-assim', 'the ledger filter survives the save');
  await page.waitForSelector('#planos-modal.open');
  await page.click('[data-close="planos-modal"]');
  await page.click('#menu-cadastros .menu-button');
  await page.click('#menu-cadastros [data-action="contas"]');
  await page.fill('#conta-descricao', 'Caixa Nova');
  await Promise.all([page.waitForNavigation(), page.click('#contas-form [type="submit"]')]);
  await page.waitForSelector('#contas-modal.open');
  assert.equal(await page.isVisible('#planos-modal.open'), false, 'the chart window does not come back');
}

module.exports = async function ledgerNumbers(h) {
  const zone = zoneAwayFromUtcDate();
  const t = await startLedger(h, { env: { TZ: zone }, timezoneId: zone });
  const { page } = t;
  try {
    await deletedInTheLegacyEncoding(t);
    await balanceAcrossPagesUnderASort(t);
    await chartTypeAndWindows(t);

    // An entry of the local today, through the editor (which fills today).
    const today = await page.evaluate(() => {
      const d = new Date();
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
    });
    const utcToday = new Date().toISOString().slice(0, 10);
    assert.notEqual(today, utcToday, `the zone ${zone} must be on another day than UTC`);
    await page.goto(t.url('/'));
    await page.click('#btn-add');
    assert.equal(await page.inputValue('#mov-datamovimento'), today, 'the editor proposes the local today');
    await page.selectOption('#mov-codigocontas', { index: 1 });
    await page.fill('#mov-historico', 'Hoje local');
    await page.fill('#mov-valorentrada', '42');
    await gridUpdate(page, () => page.click('#mov-btn-save'));

    // Each shortcut finds it (the demonstration entries of today come along),
    // and the movement shortcuts keep to their local period.
    const monthOf = today.slice(0, 7);
    const inPeriod = {
      atalho_hoje: (d) => d === today,
      atalho_semana: (d) => d <= today || d.slice(0, 7) === monthOf,
      atalho_mes: (d) => d.slice(0, 7) === monthOf,
      cadastrado_hoje: () => true,
    };
    for (const [shortcut, ok] of Object.entries(inPeriod)) {
      await page.goto(t.url('/'));
      await page.check(`#filter-form input[name="${shortcut}"]`);
      await gridUpdate(page, () => page.click('#btn-filtrar'));
      const rows = await gridRows(page);
      assert.ok(rows.some((r) => r.historico === 'Hoje local'), `${shortcut} in ${zone} finds today's entry`);
      for (const r of rows) assert.ok(ok(r.datamovimento), `${shortcut}: ${r.datamovimento} outside the local period`);
    }
    await h.screenshot(page, 'ledger-shortcut-local-day');
    assert.deepEqual(t.errors, []);
  } finally {
    await t.stop();
  }
};
