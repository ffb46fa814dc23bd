'use strict';
// The header menus per profile and their click behaviour, the import entry
// behind its switch, an ordinary user who never sees the reserved box, the
// password window showing a failed change once, and the language switch.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startLedger, addBox, addUser, addEntry, gridRows } = require('./ledger_support');

const menuEntries = (page) => page.$$eval('#menu-cadastros .menu-item', (els) => els.map((e) => e.dataset.action + (e.dataset.tab ? ':' + e.dataset.tab : '')));
const dropdownShown = (page, id) => page.$eval(`#${id} .menu-dropdown`, (e) => getComputedStyle(e).display !== 'none');

module.exports = async function ledgerMenus(h) {
  const t = await startLedger(h);
  const { page } = t;
  try {
    // Administrator's menu, without and with the import switch.
    await page.goto(t.url('/'));
    assert.deepEqual(await menuEntries(page),
      ['planos', 'contas', 'conciliacao', 'recorrencias', 'usuarios', 'senha', 'backup:backup', 'backup:restore', 'backup:repair', 'limpeza']);
    fs.writeFileSync(path.join(t.orlix.workDir, 'importar.txt'), '');
    await page.goto(t.url('/'));
    assert.deepEqual((await menuEntries(page)).slice(6, 7), ['import']);

    // Click opens, a second click closes, another menu closes the first, a click outside closes all.
    await page.click('#menu-cadastros .menu-button');
    assert.ok(await dropdownShown(page, 'menu-cadastros'));
    await page.click('#menu-relatorios .menu-button');
    assert.ok(!(await dropdownShown(page, 'menu-cadastros')));
    assert.ok(await dropdownShown(page, 'menu-relatorios'));
    await page.click('#menu-relatorios .menu-button');
    await page.mouse.move(5, 700);
    assert.ok(!(await dropdownShown(page, 'menu-relatorios')));
    await page.click('#menu-cadastros .menu-button');
    await page.click('#grid-wrap', { position: { x: 200, y: 200 } });
    assert.ok(!(await dropdownShown(page, 'menu-cadastros')));

    // A reserved box with an entry, and an ordinary user.
    const reserved = await addBox(page, t.orlix.url, 'Cofre Diretoria', true);
    const open = await addBox(page, t.orlix.url, 'Caixa Loja');
    await addEntry(page, t.orlix.url, { codigocontas: reserved, historico: 'Retirada sigilosa', valorsaida: '900' });
    await addEntry(page, t.orlix.url, { codigocontas: open, historico: 'Venda comum', valorentrada: '40' });
    await addUser(page, t.orlix.url, 'Ana Lima', 'ana', 'senha-ana');
    await page.goto(t.url('/'));
    assert.ok((await gridRows(page)).some((r) => r.historico === 'Retirada sigilosa'));

    await page.goto(t.url('/logout'));
    await h.login(page, t.orlix.url, 'ana', 'senha-ana');
    const html = await page.content();
    assert.ok(!html.includes('Cofre Diretoria'), 'no trace of the reserved box');
    assert.ok(!html.includes('Retirada sigilosa'), 'no entry of the reserved box');
    assert.ok((await gridRows(page)).some((r) => r.historico === 'Venda comum'));
    const options = await page.$$eval('#mov-codigocontas option', (els) => els.map((e) => e.value));
    assert.ok(options.includes(open) && !options.includes(reserved));
    assert.deepEqual(await menuEntries(page), ['planos', 'contas', 'conciliacao', 'recorrencias', 'senha']);
    assert.equal(await page.$('#usuarios-modal'), null);

    // A failed password change is shown in the password window, once.
    await page.click('#menu-cadastros .menu-button');
    await page.click('#menu-cadastros [data-action="senha"]');
    await page.fill('#senha-atual', 'errada');
    await page.fill('#senha-nova', 'nova-senha');
    await page.fill('#senha-confirmacao', 'nova-senha');
    await Promise.all([page.waitForNavigation(), page.click('#senha-form button[type="submit"]')]);
    assert.ok(await page.isVisible('#senha-modal'));
    const message = page.locator('#senha-message');
    assert.match(await message.getAttribute('class'), /error/);
    assert.notEqual((await message.textContent()).trim(), '');
    assert.equal(new URL(page.url()).searchParams.get('senha_msg'), null, 'the address no longer carries it');
    assert.equal(new URL(page.url()).searchParams.get('modal_senha'), null, 'nor the window flag, so later changes do not reopen it');
    await page.reload();
    assert.equal(await page.$('#senha-message'), null, 'shown once');
    // The account still logs in with the old password.
    await page.goto(t.url('/logout'));
    await h.login(page, t.orlix.url, 'ana', 'senha-ana');

    // Language switch to English and Spanish, and back.
    await page.click('.lang-switch a[href="/?set_lang=en"]');
    await page.waitForLoadState('load');
    assert.equal(await page.getAttribute('html', 'lang'), 'en');
    assert.equal(await page.textContent('.lang-switch a.active'), 'EN');
    assert.equal(await page.textContent('#btn-filtrar'), 'Filter');
    await page.click('.lang-switch a[href="/?set_lang=es"]');
    await page.waitForLoadState('load');
    assert.equal(await page.getAttribute('html', 'lang'), 'es');
    assert.equal(await page.textContent('.lang-switch a.active'), 'ES');
    await page.goto(t.url('/'));
    assert.equal(await page.getAttribute('html', 'lang'), 'es', 'the choice is remembered');
    await page.click('.lang-switch a[href="/?set_lang=pt"]');
    await page.waitForLoadState('load');
    assert.equal(await page.textContent('#btn-filtrar'), 'Filtrar');
    assert.deepEqual(t.errors, []);
  } finally {
    await t.stop();
  }
};
