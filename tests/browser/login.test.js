'use strict';
// The login page in a real browser: signing in through the form gives the
// session cookie and the redirect to "/", logging out takes both away.
// Screenshots of the login and registration pages in Portuguese and English
// land in <repo>/screenshots/login-*.png and register-*.png.
const assert = require('node:assert/strict');

const PASSWORD = 'browser-pw-1';

async function sessionCookie(context) {
  return (await context.cookies()).find((c) => c.name === 'orlix_session');
}

module.exports = async function loginPage(h) {
  const orlix = await h.startOrlix({ env: { ORLIX_ADMIN_PASSWORD: PASSWORD } });
  const browser = await h.launchBrowser();
  try {
    const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));

    for (const lang of ['pt', 'en']) {
      await page.goto(`${orlix.url}/login?set_lang=${lang}`);
      assert.equal(await page.getAttribute('html', 'lang'), lang);
      assert.equal(await page.locator('.auth-lang a.active').count(), 1);
      // No login is suggested: the administrator's is not given away.
      assert.equal(await page.locator('input[name="usuario"]').inputValue(), '');
      await h.screenshot(page, `login-${lang}`);
    }
    assert.equal(await page.title(), 'Orlix - Sign In');

    // A wrong password keeps us on the page with the error box.
    await page.fill('input[name="usuario"]', 'admin');
    await page.fill('input[name="senha"]', 'wrong');
    await Promise.all([page.waitForNavigation(), page.click('[name="login"]')]);
    assert.equal(new URL(page.url()).pathname, '/login');
    assert.match(await page.locator('.auth-message.error').innerText(), /Invalid username or password/);
    assert.equal(await sessionCookie(context), undefined);

    await page.fill('input[name="usuario"]', 'admin');
    await page.fill('input[name="senha"]', PASSWORD);
    const [answer] = await Promise.all([
      page.waitForResponse((r) => r.request().method() === 'POST' && new URL(r.url()).pathname === '/login'),
      page.click('[name="login"]'),
    ]);
    assert.equal(answer.status(), 303);
    assert.equal(answer.headers().location, '/');
    await page.waitForLoadState('load');
    assert.equal(new URL(page.url()).pathname, '/');
    const cookie = await sessionCookie(context);
    assert.ok(cookie, 'the session cookie is set');
    assert.equal(cookie.httpOnly, true);
    assert.equal(cookie.sameSite, 'Strict');

    // With an administrator's session the registration page opens.
    for (const lang of ['pt', 'en']) {
      await page.goto(`${orlix.url}/register?set_lang=${lang}`);
      assert.equal(new URL(page.url()).pathname, '/register');
      assert.equal(await page.locator('input[type="password"]').count(), 2);
      await h.screenshot(page, `register-${lang}`);
    }

    await page.goto(`${orlix.url}/logout`);
    assert.equal(new URL(page.url()).pathname, '/login');
    assert.equal(await sessionCookie(context), undefined);
    const lang = (await context.cookies()).find((c) => c.name === 'orlix_lang');
    assert.equal(lang && lang.value, 'en', 'the language cookie stays');
    await page.goto(`${orlix.url}/usuarios`);
    assert.equal(new URL(page.url()).pathname, '/login');

    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    await orlix.stop();
  }
};
