'use strict';
// The dashboard's forecast per cash box: a minimum typed for a box names the
// first day that box is projected below it, and choosing a box in the
// dashboard's filter redraws the card, the warning and the chart for that
// box alone (one box goes negative on a pending payment, the other does not).
const assert = require('node:assert/strict');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { startLedger, addBox, addEntry } = require('./ledger_support');

const pad = (n) => String(n).padStart(2, '0');
function dayFromToday(n) {
  const d = new Date();
  d.setDate(d.getDate() + n);
  return { iso: `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`,
    text: `${pad(d.getDate())}/${pad(d.getMonth() + 1)}/${d.getFullYear()}` };
}

// The dashboard through the main page's window, for the boxes given (none:
// every box); answers its frame once the forecast's warning is written.
async function openDashboard(page, t, boxes) {
  await page.goto(t.url('/'));
  await page.click('.menu-bar [data-action="dashboard"]');
  for (const box of boxes) await page.check(`#dashboard-form input[name="caixas[]"][value="${box}"]`);
  await page.click('#dashboard-form button[type="submit"]');
  const frame = page.frameLocator('#dashboard-frame');
  await frame.locator('#previsao-negativo:not(.hidden)').waitFor();
  return frame;
}

function forecastLine(page) {
  const inner = page.frames().find((f) => f.url().includes('/dashboard?'));
  return inner.evaluate(() => {
    const chart = window.Chart && window.Chart.getChart(document.getElementById('chart-previsao'));
    return chart ? chart.data.datasets[0].data : null;
  });
}

module.exports = async function forecastBoxes(h) {
  const t = await startLedger(h);
  const { page } = t;
  try {
    // The starter entries set aside: the days and amounts are this test's own.
    execFileSync('sqlite3', ['-cmd', '.timeout 5000', path.join(t.orlix.dataDir, 'orlix.sqlite'), 'DELETE FROM fluxo;']);
    const banco = await addBox(page, t.orlix.url, 'Banco');
    const caixa = await addBox(page, t.orlix.url, 'Caixa X');
    const past = dayFromToday(-10), in10 = dayFromToday(10), in20 = dayFromToday(20);
    const entries = [
      [banco, past.iso, '1000,00', '', '1'], [caixa, past.iso, '2000,00', '', '1'],
      [caixa, in10.iso, '', '1200,00', '0'], [banco, in20.iso, '', '1500,00', '0'],
    ];
    for (const [codigocontas, datamovimento, valorentrada, valorsaida, confirmacao] of entries) {
      await addEntry(page, t.orlix.url, { codigocontas, datamovimento, dataocorrencia: datamovimento, valorentrada,
        valorsaida, confirmacao });
    }

    // Every box: the total never goes below zero.
    let dash = await openDashboard(page, t, []);
    assert.equal(await dash.locator('#previsao-negativo').textContent(), 'Nenhum saldo negativo previsto no período.');

    // A minimum for Caixa X, typed as a user types: a malformed amount is
    // refused in words, then 1.000,00 is kept and the warning names the box.
    await dash.locator('#minimo-caixa').selectOption(caixa);
    await dash.locator('#minimo-valor').click();
    await page.keyboard.type('1.000,0,0');
    await dash.locator('#minimo-salvar').click();
    await dash.locator('#minimo-msg.error').waitFor();
    assert.equal(await dash.locator('#minimo-msg').textContent(), 'Valor inválido: escreva como 1.234,56 ou 1234,56.');
    await dash.locator('#minimo-valor').fill('');
    await dash.locator('#minimo-valor').click();
    await page.keyboard.type('1.000,00');
    await dash.locator('#minimo-salvar').click();
    await dash.locator('#minimo-msg.success').waitFor();
    assert.equal(await dash.locator('#minimo-msg').textContent(), 'Saldo mínimo salvo.');
    const below = `Saldo de Caixa X abaixo do mínimo previsto em ${in10.text} (R$ 800,00)`;
    await dash.locator('#previsao-negativo.warning').waitFor();
    assert.equal(await dash.locator('#previsao-negativo').textContent(), below);
    await dash.locator('#previsao-negativo').scrollIntoViewIfNeeded();
    await h.screenshot(page, 'forecast-box-minimum');

    // The minimum is kept: a new dashboard shows it in the form and the warning.
    dash = await openDashboard(page, t, []);
    assert.equal(await dash.locator('#previsao-negativo').textContent(), below);
    await dash.locator('#minimo-caixa').selectOption(caixa);
    assert.equal(await dash.locator('#minimo-valor').inputValue(), '1.000,00');

    // Banco alone: its pending payment takes it below zero on its day.
    dash = await openDashboard(page, t, [banco]);
    assert.equal(await dash.locator('#previsao-negativo').textContent(),
      `Saldo negativo previsto em ${in20.text} (R$ -500,00)`);
    assert.equal(await dash.locator('#previsao-minimo').textContent(), 'R$ -500,00');
    assert.equal(await dash.locator('#previsao-minimo-data').textContent(), in20.text);
    assert.deepEqual(await dash.locator('#minimo-caixa option').allTextContents(), ['Banco']);
    let line = await forecastLine(page);
    assert.equal(line.length, 90);
    assert.deepEqual([line[0], line[19], line[20], line[89]], [1000, 1000, -500, -500]);
    await h.screenshot(page, 'forecast-box-negative');

    // Caixa X alone never goes negative, only below its minimum.
    dash = await openDashboard(page, t, [caixa]);
    assert.equal(await dash.locator('#previsao-negativo').textContent(), below);
    assert.equal(await dash.locator('#previsao-minimo').textContent(), 'R$ 800,00');
    line = await forecastLine(page);
    assert.deepEqual([line[0], line[9], line[10], line[89]], [2000, 2000, 800, 800]);

    assert.deepEqual(t.errors, []);
  } finally {
    await t.stop();
  }
};
