'use strict';
// Ending sessions from the password window, in a real browser: a password
// change keeps this browser in and sends every other one back to the login
// page; "log out everywhere" ends this one too. Screenshots of the window in
// Portuguese and English land in <repo>/screenshots/sessions-*.png.
const assert = require('node:assert/strict');

const PASSWORD = 'browser-pw-1';
const NEW_PASSWORD = 'browser-pw-2';

async function openPasswordWindow(page) {
  await page.click('#menu-cadastros .menu-button');
  await page.click('#menu-cadastros [data-action="senha"]');
  await page.waitForSelector('#senha-modal #encerrar-sessoes', { state: 'visible' });
}

async function typeInto(page, selector, text) {
  await page.click(selector);
  await page.keyboard.type(text);
}

async function pathAfterVisiting(page, url) {
  await page.goto(url);
  return new URL(page.url()).pathname;
}

module.exports = async function sessions(h) {
  const orlix = await h.startOrlix({ env: { ORLIX_ADMIN_PASSWORD: PASSWORD } });
  const browser = await h.launchBrowser();
  try {
    const newWindow = async () => {
      const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
      const page = await context.newPage();
      page.on('pageerror', (e) => errors.push(e.message));
      return page;
    };
    const errors = [];
    const here = await newWindow();
    const elsewhere = await newWindow();
    await h.login(here, orlix.url, 'admin', PASSWORD);
    await h.login(elsewhere, orlix.url, 'admin', PASSWORD);

    for (const lang of ['en', 'pt']) {
      await here.goto(`${orlix.url}/?set_lang=${lang}`);
      await openPasswordWindow(here);
      await h.screenshot(here, `sessions-${lang}`);
    }
    assert.equal((await here.textContent('#encerrar-sessoes')).trim(), 'Sair de todos os navegadores');

    // The password change: this window stays, the other one is sent away.
    await typeInto(here, '#senha-atual', PASSWORD);
    await typeInto(here, '#senha-nova', NEW_PASSWORD);
    await typeInto(here, '#senha-confirmacao', NEW_PASSWORD);
    await Promise.all([here.waitForNavigation(), here.click('#senha-form button[type="submit"]')]);
    assert.match(await here.locator('#senha-message').getAttribute('class'), /success/);
    assert.equal(await pathAfterVisiting(here, `${orlix.url}/usuarios`), '/usuarios', 'this browser stays in');
    assert.equal(await pathAfterVisiting(elsewhere, `${orlix.url}/usuarios`), '/login', 'the other one is out');

    // Log out everywhere: both are out, and a new login works.
    await h.login(elsewhere, orlix.url, 'admin', NEW_PASSWORD);
    await here.goto(`${orlix.url}/`);
    await openPasswordWindow(here);
    await Promise.all([here.waitForNavigation(), here.click('#encerrar-sessoes')]);
    assert.equal(new URL(here.url()).pathname, '/login');
    assert.equal(await pathAfterVisiting(elsewhere, `${orlix.url}/`), '/login');
    assert.equal(await pathAfterVisiting(here, `${orlix.url}/`), '/login');
    await h.login(here, orlix.url, 'admin', NEW_PASSWORD);

    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    await orlix.stop();
  }
};
