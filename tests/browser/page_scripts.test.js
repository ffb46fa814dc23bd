'use strict';
// Every page works under the content security policy (scripts only from the
// application's own files): each page loads without a refused script, the
// buttons and forms that ask for a confirmation keep asking, and the shared
// application menu on the cleanup page marks that page and opens the other
// windows on the main page.
// Screenshots land in <repo>/screenshots/page-scripts-*.png.
const assert = require('node:assert/strict');
const { startLedger, addBox } = require('./ledger_support');

const PAGES = ['/', '/dashboard', '/contas', '/usuarios', '/relatorios', '/backup', '/limpar_base', '/conciliacao',
  '/recorrencias', '/relatorio_financeiro?tipo_relatorio=listagem'];

const menuEntries = (page) => page.$$eval('.menu-bar [data-action]',
  (els) => els.map((e) => e.dataset.action + (e.dataset.tab ? ':' + e.dataset.tab : '')));

module.exports = async function pageScripts(h) {
  const t = await startLedger(h);
  const { page } = t;
  try {
    for (const path of PAGES) {
      const answer = await page.goto(t.url(path));
      assert.equal(answer.status(), 200, path);
      const policy = answer.headers()['content-security-policy'] || '';
      assert.match(policy, /script-src 'self'(;|$)/, `${path}: ${policy}`);
      assert.doesNotMatch(policy, /unsafe-inline|unsafe-eval/, path);
      // Nothing on the page is an inline handler or an inline script.
      const inline = await page.$$eval('*', (els) => els.flatMap((el) => {
        const found = Array.from(el.attributes).filter((a) => /^on/i.test(a.name)).map((a) => `${el.tagName} ${a.name}`);
        if (el.tagName === 'SCRIPT' && !el.src && el.type !== 'application/json') found.push('inline script');
        return found;
      }));
      assert.deepEqual(inline, [], path);
    }

    // A confirmation declined keeps the box; accepted, it goes.
    await addBox(page, t.orlix.url, 'Caixa Descartavel');
    await page.goto(t.url('/contas'));
    const row = page.locator('.boxes-table tbody tr', { hasText: 'Caixa Descartavel' });
    page.once('dialog', (d) => d.dismiss());
    await row.locator('button.btn-danger').click();
    await page.goto(t.url('/contas'));
    assert.equal(await row.count(), 1, 'declined: the box stays');
    page.once('dialog', (d) => d.accept());
    await Promise.all([page.waitForNavigation(), row.locator('button.btn-danger').click()]);
    await page.goto(t.url('/contas'));
    assert.equal(await row.count(), 0, 'accepted: the box is deleted');

    // The cleanup page shows the main page's menu, with itself marked.
    await page.goto(t.url('/'));
    const mainMenu = await menuEntries(page);
    await page.goto(t.url('/limpar_base'));
    assert.deepEqual(await menuEntries(page), mainMenu);
    assert.equal(await page.getAttribute('.menu-item[data-action="limpeza"]', 'aria-current'), 'page');
    await page.click('#menu-cadastros .menu-button');
    await h.screenshot(page, 'page-scripts-cleanup-menu');
    // Its own entry does nothing.
    await page.click('#menu-cadastros [data-action="limpeza"]');
    assert.equal(new URL(page.url()).pathname, '/limpar_base');

    // Another entry opens that window on the main page, once.
    await page.click('#menu-cadastros .menu-button');
    await Promise.all([page.waitForNavigation(), page.click('#menu-cadastros [data-action="planos"]')]);
    await page.waitForSelector('#planos-modal.open');
    assert.equal(new URL(page.url()).searchParams.get('menu'), null, 'the address forgets the entry');

    await page.goto(t.url('/limpar_base'));
    await page.click('#menu-cadastros .menu-button');
    await Promise.all([page.waitForNavigation(),
      page.click('#menu-cadastros [data-action="backup"][data-tab="restore"]')]);
    await page.waitForSelector('#backup-modal.open');
    const frame = page.frameLocator('#backup-frame');
    await frame.locator('#tab-restore.active').waitFor();

    await page.goto(t.url('/limpar_base'));
    await Promise.all([page.waitForNavigation(), page.click('.menu-bar [data-action="sobre"]')]);
    await page.waitForSelector('#sobre-modal.open');
    await h.screenshot(page, 'page-scripts-about-from-cleanup');
    assert.deepEqual(t.errors, []);
  } finally {
    await t.stop();
  }
};
