'use strict';
// The windows of the main page: Escape closes the topmost one; the hosted
// frames load once per language (the generic report already at page load),
// the backup window switches tabs without reloading; the report form shows
// its viewer or opens Excel in a new window; the dashboard filter builds the
// viewer's query. The hosted pages are stood in for by small pages served
// through request interception, so only this page's behaviour is tested.
const assert = require('node:assert/strict');
const { startLedger, addBox, localIso, openWindows } = require('./ledger_support');

function stubPage(body) {
  return { status: 200, contentType: 'text/html; charset=utf-8', body: `<!DOCTYPE html><html><body>${body}</body></html>` };
}

module.exports = async function ledgerWindows(h) {
  const t = await startLedger(h);
  const { page, context } = t;
  const seen = [];
  const record = (route) => { seen.push(route.request()); };
  try {
    await context.route((url) => url.pathname === '/relatorios', (route) => {
      record(route);
      route.fulfill(stubPage('<h1>Relatórios</h1>'));
    });
    await context.route((url) => url.pathname === '/backup', (route) => {
      record(route);
      route.fulfill(stubPage('<h1 id="tab"></h1><script>window.switchTab = function (t) { ' +
        'window.parent.__switched = (window.parent.__switched || []).concat(t); }</script>'));
    });
    await context.route((url) => url.pathname === '/limpar_base', (route) => {
      record(route);
      route.fulfill(stubPage('<button id="voltar" onclick="window.parent.fecharModalLimpezaBase()">Voltar</button>'));
    });
    await context.route((url) => url.pathname === '/relatorio_financeiro', (route) => {
      record(route);
      route.fulfill(stubPage('<h1>Relatório</h1>'));
    });
    const requests = (pathname) => seen.filter((r) => new URL(r.url()).pathname === pathname);

    const caixaA = await addBox(page, t.orlix.url, 'Caixa A');
    const caixaB = await addBox(page, t.orlix.url, 'Caixa B');
    seen.length = 0;
    await page.goto(t.url('/'));
    await page.waitForLoadState('networkidle');
    const menu = async (menuId, action, tab) => {
      await page.click(`#${menuId} .menu-button`);
      await page.click(`#${menuId} [data-action="${action}"]${tab ? `[data-tab="${tab}"]` : ''}`);
    };

    // The generic report's frame is fetched with the page, reloaded with
    // modal=1 on the first opening, and only shown again afterwards.
    assert.equal(requests('/relatorios').length, 1);
    assert.equal(new URL(requests('/relatorios')[0].url()).search, '');
    await menu('menu-relatorios', 'relatorio-generico');
    await page.waitForFunction(() => document.getElementById('relatorio-generico-frame').contentDocument.querySelector('h1'));
    assert.equal(requests('/relatorios').length, 2);
    assert.equal(new URL(requests('/relatorios')[1].url()).search, '?modal=1&set_lang=pt');
    await page.keyboard.press('Escape');
    await menu('menu-relatorios', 'relatorio-generico');
    assert.ok(await page.isVisible('#relatorio-generico-modal'));
    assert.equal(requests('/relatorios').length, 2);
    await page.keyboard.press('Escape');

    // Backup: restore tab, close, repair tab: switched in place, not reloaded.
    await menu('menu-cadastros', 'backup', 'restore');
    await page.waitForFunction(() => typeof document.getElementById('backup-frame').contentWindow.switchTab === 'function');
    assert.equal(new URL(requests('/backup')[0].url()).search, '?modal=1&tab=restore&set_lang=pt');
    assert.equal(await page.textContent('#backup-title'), 'Restaurar Base de Dados');
    await page.click('#backup-modal [data-close]');
    await menu('menu-cadastros', 'backup', 'repair');
    assert.equal(requests('/backup').length, 1, 'not reloaded');
    assert.deepEqual(await page.evaluate(() => window.__switched), ['repair']);
    assert.equal(await page.textContent('#backup-title'), 'Reparar Base de Dados');
    await page.keyboard.press('Escape');

    // Cleanup: the hosted page closes its window through the page function.
    await menu('menu-cadastros', 'limpeza');
    const cleanup = page.frameLocator('#limpeza-frame');
    await cleanup.locator('#voltar').click();
    assert.ok(!(await page.isVisible('#limpeza-modal')));

    // Report form: default dates, the occurrence period switch, viewer and Excel.
    await menu('menu-relatorios', 'relatorio');
    const now = new Date();
    assert.equal(await page.inputValue('#rel-mov-ini'), localIso(new Date(now.getFullYear(), now.getMonth(), 1)));
    assert.equal(await page.inputValue('#rel-mov-fim'), localIso(new Date(now.getFullYear(), now.getMonth() + 1, 0)));
    assert.ok(await page.isDisabled('#rel-oco-ini'));
    await page.check('#rel-filtrar-oco');
    assert.ok(!(await page.isDisabled('#rel-oco-fim')));
    await page.uncheck('#rel-filtrar-oco');
    assert.ok(await page.isDisabled('#rel-oco-fim'));
    await page.fill('#relatorio-form input[name="documento"]', 'NF');

    await page.selectOption('#rel-excel-tipo', 'analitico');
    await Promise.all([page.waitForEvent('download'), page.click('#rel-btn-excel')]);
    assert.ok(await page.isVisible('#relatorio-modal'), 'Excel leaves the form open');
    let post = requests('/relatorio_financeiro').pop().postData();
    assert.match(post, /tipo_relatorio=analitico/);
    assert.match(post, /exportar_excel=1/);
    assert.doesNotMatch(post, /abrir_excel=1/, 'nothing is asked to open on the desktop');
    assert.doesNotMatch(post, /oco_ini/, 'disabled dates are not sent');

    await page.click('.js-report[data-tipo="dre"]');
    await page.waitForFunction(() => document.getElementById('iframe-relatorio-view').contentDocument.querySelector('h1'));
    assert.ok(!(await page.isVisible('#relatorio-modal')));
    assert.ok(await page.isVisible('#relatorio-view-modal'));
    assert.equal(await page.textContent('#relatorio-view-title'), 'Listagem Financeira - DRE');
    post = requests('/relatorio_financeiro').pop().postData();
    assert.match(post, /tipo_relatorio=dre/);
    assert.match(post, /abrir_excel=&/);
    // The help window opens above the viewer; Escape closes it first, then the viewer.
    await page.evaluate(() => window.abrirAjudaRelatorio('curva_abc'));
    assert.ok(await page.isVisible('[data-help-panel="curva_abc"]'));
    await page.keyboard.press('Escape');
    assert.deepEqual(await openWindows(page), ['relatorio-view-modal']);
    await page.keyboard.press('Escape');
    assert.deepEqual(await openWindows(page), ['relatorio-modal'], 'closing the viewer shows the form again');
    assert.equal(await page.inputValue('#relatorio-form input[name="documento"]'), 'NF');
    assert.equal(await page.getAttribute('#iframe-relatorio-view', 'src'), 'about:blank');
    await page.keyboard.press('Escape');
    assert.deepEqual(await openWindows(page), []);

    // Dashboard filter with two boxes ticked: the viewer's query carries both.
    await page.click('.menu-bar [data-action="dashboard"]');
    await page.check(`#dashboard-form input[name="caixas[]"][value="${caixaA}"]`);
    await page.check(`#dashboard-form input[name="caixas[]"][value="${caixaB}"]`);
    await page.click('#dashboard-form button[type="submit"]');
    const src = new URL(await page.getAttribute('#dashboard-frame', 'src'), t.orlix.url);
    assert.equal(src.pathname, '/dashboard');
    assert.deepEqual(src.searchParams.getAll('caixas[]'), [caixaA, caixaB]);
    assert.ok(src.searchParams.get('data_ini') && src.searchParams.get('data_fim'));
    assert.deepEqual(await openWindows(page), ['dashboard-view-modal']);
    await page.keyboard.press('Escape');
    assert.deepEqual(await openWindows(page), []);
    assert.equal(await page.getAttribute('#dashboard-frame', 'src'), 'about:blank', 'Escape unloads the dashboard');

    // Escape order among windows open together, and inside the editor.
    await page.goto(t.url('/?modal_contas=1&modal_senha=1'));
    assert.deepEqual((await openWindows(page)).sort(), ['contas-modal', 'senha-modal']);
    await page.keyboard.press('Escape');
    assert.deepEqual(await openWindows(page), ['senha-modal']);
    await page.keyboard.press('Escape');
    await page.dblclick('#grid-body tr.row-mov td:nth-child(4)');
    await page.click('#mov-btn-delete');
    assert.deepEqual((await openWindows(page)).sort(), ['excluir-modal', 'movimento-modal']);
    await page.keyboard.press('Escape');
    assert.deepEqual(await openWindows(page), ['movimento-modal']);
    await page.keyboard.press('Escape');
    assert.deepEqual(await openWindows(page), []);

    // The cleanup page's header links open the windows they name.
    await page.goto(t.url('/?modal_backup=repair'));
    assert.deepEqual(await openWindows(page), ['backup-modal']);
    assert.match(new URL(await page.getAttribute('#backup-frame', 'src'), t.orlix.url).search, /tab=repair/);
    assert.deepEqual(t.errors, []);
  } finally {
    await t.stop();
  }
};
