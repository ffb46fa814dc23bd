'use strict';
// The stand-alone cash-box and user pages speak the session's language and
// save what is typed: a box typed on /contas lands in the list, a user typed
// on /usuarios too, and editing a user shows the "leave blank to keep" hint.
// Screenshots land in <repo>/screenshots/standalone-*.png.
const assert = require('node:assert/strict');
const { startLedger } = require('./ledger_support');

async function typeInto(page, selector, text) {
  await page.click(selector);
  await page.keyboard.type(text);
}

module.exports = async function standalonePages(h) {
  const t = await startLedger(h);
  const { page } = t;
  try {
    await page.goto(t.url('/?set_lang=en'));

    await page.goto(t.url('/contas'));
    assert.equal(await page.getAttribute('html', 'lang'), 'en');
    assert.match(await page.locator('h1').innerText(), /Cash Boxes|Boxes/i);
    await typeInto(page, '#descricao', 'Front Till');
    await Promise.all([page.waitForNavigation(), page.click('#box-form [type="submit"]')]);
    await page.goto(t.url('/contas'));
    assert.match(await page.locator('.boxes-table tbody').innerText(), /Front Till\s+No/);
    await h.screenshot(page, 'standalone-boxes-en');

    await page.goto(t.url('/usuarios'));
    assert.equal(await page.locator('#senha-hint-edit').isVisible(), false, 'no keep-password hint for a new user');
    await typeInto(page, '#nome', 'Maria Silva');
    await typeInto(page, '#usuario', 'maria');
    await typeInto(page, '#senha', 'maria-pw-123');
    await Promise.all([page.waitForNavigation(), page.click('#user-form [type="submit"]')]);
    await page.goto(t.url('/usuarios'));
    const maria = page.locator('.users-table tbody tr', { hasText: 'maria' });
    assert.match(await maria.innerText(), /Maria Silva\s+maria\s+User\s+Yes/);
    await maria.locator('button[title="Edit"]').click();
    assert.equal(await page.inputValue('#usuario'), 'maria');
    assert.equal(await page.locator('#senha-hint-edit').isVisible(), true, 'the keep-password hint when editing');
    await h.screenshot(page, 'standalone-users-en');
    assert.deepEqual(t.errors, []);
  } finally {
    await t.stop();
  }
};
