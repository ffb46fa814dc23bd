'use strict';
// The ledger page and each of its windows at one screen size in one
// language: every window opens, fits the screen and leaves no page error;
// the grid, totals bar and sidebar are on screen and the page does not
// scroll sideways. Screenshots land in <repo>/screenshots/ledger-*. Used by
// ledger_screens_<lang>_<width>.test.js (1366x768 and 1920x1080, Portuguese
// and English).
const assert = require('node:assert/strict');
const { startLedger, addBox, addLine, addEntry, post } = require('./ledger_support');


async function fillLedger(page, base) {
  const banco = await addBox(page, base, 'Banco do Brasil');
  const loja = await addBox(page, base, 'Caixa Loja');
  await addBox(page, base, 'Diretoria', true);
  const lines = [
    await addLine(page, base, 'Vendas à vista', 'VDA', '#dcfce7', 'R'),
    await addLine(page, base, 'Aluguel', 'ALG', '#fef3c7'),
    await addLine(page, base, 'Fornecedores', 'FOR'),
    await addLine(page, base, 'Energia elétrica', 'ENE', '#e0f2fe'),
  ];
  const histories = ['Venda balcão', 'Aluguel da loja', 'Compra de mercadorias', 'Conta de luz', 'Venda cartão'];
  for (let i = 0; i < 40; i++) {
    const entrada = i % 5 === 0 || i % 5 === 4;
    await addEntry(page, base, {
      codigocontas: i % 2 ? banco : loja, codigoplanodecontas: lines[i % 4],
      datamovimento: `2027-03-${String((i % 27) + 1).padStart(2, '0')}`, numerodocumento: `NF-${1000 + i}`,
      historico: `${histories[i % 5]} ${i + 1}`, valorentrada: entrada ? (150 + i * 37.25).toFixed(2) : '',
      valorsaida: entrada ? '' : (80 + i * 21.4).toFixed(2), confirmacao: i % 3 === 0 ? '1' : '',
    });
  }
  await post(page, base, '/fluxo/excluir', { id: '10', redirect: '/' });
  return banco;
}

async function assertFits(page, selector, label) {
  const box = await page.locator(selector).boundingBox();
  assert.ok(box, `${label}: ${selector} is shown`);
  const { width, height } = page.viewportSize();
  assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= width + 1 && box.y + box.height <= height + 1,
    `${label}: ${selector} fits ${width}x${height} (${JSON.stringify(box)})`);
}

async function ledgerScreens(h, lang, width, height) {
  const t = await startLedger(h, { width, height });
  const { page } = t;
  try {
    const banco = await fillLedger(page, t.orlix.url);
    const tag = `${lang}-${width}`;
    const shot = async (name) => h.screenshot(page, `ledger-${name}-${tag}`);
    const windowShot = async (name, selector) => {
      await assertFits(page, `${selector} .modal`, `${name} ${tag}`);
      await shot(name);
    };
    // Hosted pages are photographed once their frame has loaded.
    const frameShot = async (name, selector) => {
      await page.waitForFunction((sel) => {
        const frame = document.querySelector(`${sel} iframe`);
        const doc = frame && frame.contentDocument;
        return doc && doc.readyState === 'complete' && doc.location.href !== 'about:blank';
      }, selector);
      await windowShot(name, selector);
    };
    const menu = async (menuId, action) => {
      await page.click(`#${menuId} .menu-button`);
      await page.click(`#${menuId} [data-action="${action}"]`);
    };

    await page.goto(t.url(`/?set_lang=${lang}&mostrar_excluidos=1&saldo_anterior=1&periodo_mov_ini=2027-03-02`));
    await assertFits(page, '.grid-area', tag);
    await assertFits(page, '.sidebar', tag);
    await assertFits(page, '#totals-bar', tag);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'no sideways scroll');
    await page.click('#grid-body tr.row-mov:nth-child(4) td:nth-child(3)');
    await shot('grid');
    await page.click('#menu-cadastros .menu-button');
    await shot('menu');
    await page.click('#menu-cadastros .menu-button');

    await page.click('#btn-edit');
    await windowShot('editor', '#movimento-modal');
    await page.click('#mov-btn-delete');
    await windowShot('delete', '#excluir-modal');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await page.click('#grid-body tr.row-mov .js-status');
    await windowShot('status', '#status-modal');
    await page.keyboard.press('Escape');
    await page.click('#grid-body tr.row-excluido .js-restore');
    await windowShot('restore', '#restaurar-modal');
    await page.keyboard.press('Escape');
    await menu('menu-cadastros', 'contas');
    await page.click('#contas-table .js-conta-edit');
    await windowShot('boxes', '#contas-modal');
    await page.keyboard.press('Escape');
    await menu('menu-cadastros', 'planos');
    await windowShot('chart', '#planos-modal');
    await page.keyboard.press('Escape');
    await menu('menu-cadastros', 'usuarios');
    await windowShot('users', '#usuarios-modal');
    await page.keyboard.press('Escape');
    await menu('menu-cadastros', 'senha');
    await windowShot('password', '#senha-modal');
    await page.keyboard.press('Escape');
    await page.click('.menu-bar [data-action="sobre"]');
    await windowShot('about', '#sobre-modal');
    await page.keyboard.press('Escape');
    await menu('menu-relatorios', 'relatorio');
    await windowShot('report-form', '#relatorio-modal');
    await page.click('#relatorio-btn-help');
    await windowShot('report-help', '#modal-ajuda-relatorio');
    await page.click('[data-help-tab="curva_abc"]');
    await shot('report-help-abc');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await page.click('.menu-bar [data-action="dashboard"]');
    await page.check(`#dashboard-form input[name="caixas[]"][value="${banco}"]`);
    await windowShot('dashboard-filter', '#dashboard-modal');
    await page.fill('#dash-data-ini', '2027-03-01');
    await page.fill('#dash-data-fim', '2027-03-31');
    await page.click('#dashboard-form button[type="submit"]');
    await page.frameLocator('#dashboard-frame').locator('#chart-receitas').waitFor();
    await page.waitForTimeout(900);  // chart animation
    await windowShot('dashboard', '#dashboard-view-modal');
    await page.keyboard.press('Escape');
    await menu('menu-cadastros', 'backup');
    await frameShot('backup', '#backup-modal');
    await page.keyboard.press('Escape');
    await menu('menu-cadastros', 'limpeza');
    await frameShot('cleanup', '#limpeza-modal');
    await page.keyboard.press('Escape');
    await menu('menu-relatorios', 'relatorio-generico');
    await frameShot('generic-report', '#relatorio-generico-modal');
    await page.keyboard.press('Escape');
    await page.goto(t.url('/?modal_import=1&import_success=Importa%C3%A7%C3%A3o+conclu%C3%ADda%21+fluxo%3A+3+lidos%2F3+inseridos'));
    await windowShot('import', '#import-modal');
    assert.deepEqual(t.errors, []);
  } finally {
    await t.stop();
  }
}

module.exports = { ledgerScreens };
