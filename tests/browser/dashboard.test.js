'use strict';
// The dashboard in a real browser: opened from the main page for a period
// with data it shows its cards and draws its three charts; the language
// links keep the period and selection; closing inside the viewer calls the
// main page, standing alone it goes back to the ledger.
const assert = require('node:assert/strict');
const { startLedger, addBox, addLine, addEntry } = require('./ledger_support');

// The dashboard's page is there (its lang attribute set) before its chart
// library has run; a frame is read only once its daily chart exists.
function chartsDrawn(frame) {
  return frame.waitForFunction(() => window.Chart && window.Chart.getChart(document.getElementById('chart-evolucao')));
}

module.exports = async function dashboard(h) {
  const t = await startLedger(h);
  const { page } = t;
  try {
    const box = await addBox(page, t.orlix.url, 'Caixa Painel');
    const vendas = await addLine(page, t.orlix.url, 'Vendas Painel', 'VPN', '#ffffff', 'R');
    const aluguel = await addLine(page, t.orlix.url, 'Aluguel Painel', 'APN');
    const entries = [
      ['2027-06-02', vendas, '1000', ''], ['2027-06-02', aluguel, '', '300'],
      ['2027-06-05', vendas, '500', ''], ['2027-06-20', aluguel, '', '450.5'],
    ];
    for (const [datamovimento, plano, valorentrada, valorsaida] of entries) {
      await addEntry(page, t.orlix.url, { codigocontas: box, codigoplanodecontas: plano, datamovimento, valorentrada, valorsaida });
    }

    // Through the main page's windows.
    await page.goto(t.url('/'));
    await page.click('.menu-bar [data-action="dashboard"]');
    await page.fill('#dash-data-ini', '2027-06-01');
    await page.fill('#dash-data-fim', '2027-06-30');
    await page.check(`#dashboard-form input[name="caixas[]"][value="${box}"]`);
    await page.click('#dashboard-form button[type="submit"]');
    const frame = page.frameLocator('#dashboard-frame');
    await frame.locator('#card-saldo').waitFor();
    assert.equal(await frame.locator('#card-entradas').textContent(), 'R$ 1.500,00');
    assert.equal(await frame.locator('#card-saidas').textContent(), 'R$ 750,50');
    assert.equal(await frame.locator('#card-saldo').textContent(), 'R$ 749,50');
    assert.match(await frame.locator('.dash-filters').textContent(), /01\/06\/2027 a 30\/06\/2027/);
    assert.match(await frame.locator('.dash-filters').textContent(), /1 caixa\(s\) selecionado\(s\)/);

    const inner = page.frames().find((f) => f.url().includes('/dashboard?'));
    await chartsDrawn(inner);
    const charts = await inner.evaluate(() => ['chart-evolucao', 'chart-despesas', 'chart-receitas'].map((id) => {
      const chart = window.Chart && window.Chart.getChart(document.getElementById(id));
      return chart ? { type: chart.config.type, labels: chart.data.labels, sets: chart.data.datasets.length } : null;
    }));
    // A time axis: every day of June keeps its place, days without entries at zero.
    const daily = charts.shift();
    assert.equal(daily.type, 'line');
    assert.equal(daily.sets, 2);
    assert.equal(daily.labels.length, 30);
    assert.deepEqual([daily.labels[0], daily.labels[1], daily.labels[4], daily.labels[19], daily.labels[29]],
      ['01/06', '02/06', '05/06', '20/06', '30/06']);
    const values = await inner.evaluate(() => window.Chart.getChart(document.getElementById('chart-evolucao')).data.datasets.map((d) => d.data));
    assert.deepEqual([values[0][0], values[0][1], values[0][4], values[1][19]], [0, 1000, 500, 450.5]);
    assert.deepEqual(charts, [
      { type: 'doughnut', labels: ['Aluguel Painel'], sets: 1 },
      { type: 'pie', labels: ['Vendas Painel'], sets: 1 },
    ]);

    // English through the page's own link: same period and box, month-first labels, dollars.
    await frame.locator('.lang-switch a[title="English"]').click();
    await frame.locator('html[lang="en"]').waitFor();
    const english = page.frames().find((f) => f.url().includes('set_lang=en'));
    const url = new URL(english.url());
    assert.equal(url.searchParams.get('data_ini'), '2027-06-01');
    assert.deepEqual(url.searchParams.getAll('caixas[]'), [box]);
    await chartsDrawn(english);
    assert.equal(await frame.locator('#card-entradas').textContent(), '$ 1500.00');
    const labels = await english.evaluate(() => window.Chart.getChart(document.getElementById('chart-evolucao')).data.labels);
    assert.deepEqual([labels[1], labels[4], labels[19]], ['06/02', '06/05', '06/20']);
    assert.match(await frame.locator('.dash-filters').textContent(), /06\/01\/2027/);

    // The chart's axis and tooltips write money as the cards do, in every language.
    const axisText = (f) => f.evaluate(() => {
      const ticks = window.Chart.getChart(document.getElementById('chart-evolucao')).options.scales.y.ticks;
      return ticks.callback(1500);
    });
    assert.equal(await axisText(english), '$ 1500.00');
    await frame.locator('.lang-switch a[title="Español"]').click();
    await frame.locator('html[lang="es"]').waitFor();
    const spanish = page.frames().find((f) => f.url().includes('set_lang=es'));
    await chartsDrawn(spanish);
    assert.equal(await frame.locator('#card-entradas').textContent(), '$ 1.500,00');
    assert.equal(await axisText(spanish), '$ 1.500,00');
    await frame.locator('.lang-switch a[title="English"]').click();
    await frame.locator('html[lang="en"]').waitFor();

    // Closing inside the viewer goes through the main page.
    await frame.locator('#dash-close').click();
    assert.ok(!(await page.isVisible('#dashboard-view-modal')));
    assert.equal(await page.getAttribute('#dashboard-frame', 'src'), 'about:blank');

    // Standing alone, the back link and Escape lead to the ledger.
    await page.goto(t.url('/dashboard?data_ini=2027-05-01&data_fim=2027-05-31'));
    assert.equal(await page.textContent('#card-saldo'), '$ 0.00', 'the language stays English');
    assert.match(await page.textContent('#evolucao-empty'), /No entries in the chosen period/);
    await Promise.all([page.waitForNavigation(), page.keyboard.press('Escape')]);
    assert.equal(new URL(page.url()).pathname, '/');
    assert.deepEqual(t.errors, []);
  } finally {
    await t.stop();
  }
};
