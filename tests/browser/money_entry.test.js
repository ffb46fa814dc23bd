'use strict';
// Money and dates typed as people type them: the editor's text fields read
// the page language's form whatever the browser's own locale, refuse what
// cannot be read with a message in the page language, and the server stores
// exactly what the page showed. The page's parser is checked against the
// same table of cases as the server's.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ADMIN_PASSWORD, addBox, gridRows, gridUpdate } = require('./ledger_support');

const CASES = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'i18n', 'money_cases.json'), 'utf8')).cases;

module.exports = async function moneyEntry(h) {
  const orlix = await h.startOrlix({ env: { ORLIX_ADMIN_PASSWORD: ADMIN_PASSWORD } });
  const browser = await h.launchBrowser();
  try {
    // An English-locale browser, as the user who saw "150,75" saved as 15.075,00.
    const context = await browser.newContext({ locale: 'en-US', viewport: { width: 1366, height: 768 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('dialog', (d) => d.accept());  // closing a half-filled editor asks first
    await h.login(page, orlix.url, 'admin', ADMIN_PASSWORD);
    const url = (p) => new URL(p, orlix.url).href;

    // The page's parser agrees with the server's table, case by case.
    const got = await page.evaluate((cases) => cases.map((c) => window.OrlixMoney.parse(c.text, c.lang)), CASES);
    CASES.forEach((c, i) => {
      const where = `${c.lang} "${c.text}"`;
      if (c.error) assert.equal(got[i].error, c.error, where);
      else assert.equal(got[i].value, c.value, where);
    });

    const box = await addBox(page, orlix.url, 'Balcão');
    await page.goto(url(`/?caixa[]=${box}&sort_cols=f.codigofluxo_ASC`));

    async function typeInto(selector, text) {
      await page.click(selector, { clickCount: 3 });
      await page.keyboard.press('Backspace');
      await page.keyboard.type(text);
    }
    async function newEntry(fields) {
      await page.click('#btn-add');
      await page.selectOption('#mov-codigocontas', box);
      for (const [selector, text] of fields) await typeInto(selector, text);
    }

    // Portuguese page: "150,75" and a day typed day first.
    await newEntry([['#mov-historico', 'Venda vírgula'], ['#mov-valorentrada', '150,75'],
      ['#mov-datamovimento-text', '05/03/2027']]);
    await page.keyboard.press('Tab');
    assert.equal(await page.inputValue('#mov-valorentrada'), '150,75', 'shown in the page language on leaving');
    assert.equal(await page.inputValue('#mov-datamovimento'), '2027-03-05', 'day first, whatever the browser locale');
    await h.screenshot(page, 'money-entry-pt-typed');
    await gridUpdate(page, () => page.click('#mov-btn-save'));
    let rows = await gridRows(page);
    assert.equal(rows.length, 1);
    assert.equal(rows[0].valorentrada, '150.75');
    assert.equal(rows[0].datamovimento, '2027-03-05');

    // The saved notice and the saved row highlighted.
    assert.match(await page.textContent('#page-notice'), /Lançamento salvo/);
    assert.match(await page.getAttribute(`#grid-body tr[data-codigofluxo="${rows[0].codigofluxo}"]`, 'class'), /selected/);
    await h.screenshot(page, 'money-entry-pt-saved');

    // Grouping, editing shows the stored amount in the page's form.
    await newEntry([['#mov-historico', 'Milhar'], ['#mov-valorsaida', '1.234,56']]);
    await page.keyboard.press('Tab');
    await gridUpdate(page, () => page.click('#mov-btn-save'));
    rows = await gridRows(page);
    assert.equal(rows[1].valorsaida, '1234.56');
    await page.dblclick(`#grid-body tr[data-codigofluxo="${rows[1].codigofluxo}"] td:nth-child(4)`);
    assert.equal(await page.inputValue('#mov-valorsaida'), '1.234,56');
    await page.click('[data-close="movimento-modal"]');

    // Refusals stay in the editor, in Portuguese, and nothing is sent.
    const refusals = [
      [[['#mov-historico', 'x'], ['#mov-valorentrada', '1,234.56']], /Valor inválido/],
      [[['#mov-historico', 'x'], ['#mov-valorentrada', '5'], ['#mov-valorsaida', '5']], /apenas em uma das duas/],
      [[['#mov-valorentrada', '5']], /Informe o histórico/],
      [[['#mov-historico', 'x'], ['#mov-valorentrada', '99.999.999.999.999']], /acima do limite/],
      [[['#mov-historico', 'x'], ['#mov-valorentrada', '5'], ['#mov-datamovimento-text', '31/02/2027']], /Data inválida/],
      [[['#mov-historico', 'x'], ['#mov-valorentrada', '5'], ['#mov-datamovimento-text', '01/01/1899']], /Data inválida/],
    ];
    for (const [fields, message] of refusals) {
      await newEntry(fields);
      await page.click('#mov-btn-save');
      assert.match(await page.textContent('#mov-errors'), message);
      assert.ok(await page.isVisible('#movimento-modal'), 'the editor stays open with what was typed');
      await page.click('[data-close="movimento-modal"]');
    }
    await newEntry([['#mov-historico', 'x'], ['#mov-valorentrada', '1,234.56']]);
    await page.click('#mov-btn-save');
    await h.screenshot(page, 'money-entry-pt-refused');
    await page.click('[data-close="movimento-modal"]');
    assert.equal((await gridRows(page)).length, 2, 'nothing was saved by a refusal');

    // English page: "150,75" is refused, "1,234.56" and a month-first date read.
    await page.goto(url(`/?set_lang=en&caixa[]=${box}&sort_cols=f.codigofluxo_ASC`));
    await newEntry([['#mov-historico', 'Comma'], ['#mov-valorentrada', '150,75']]);
    await page.click('#mov-btn-save');
    assert.match(await page.textContent('#mov-errors'), /Invalid amount: write it as 1,234.56/);
    await typeInto('#mov-valorentrada', '1,234.5');
    await typeInto('#mov-datamovimento-text', '03/05/2027');
    await page.keyboard.press('Tab');
    assert.equal(await page.inputValue('#mov-valorentrada'), '1,234.50');
    assert.equal(await page.inputValue('#mov-datamovimento'), '2027-03-05', 'month first on the English page');
    await gridUpdate(page, () => page.click('#mov-btn-save'));
    assert.match(await page.textContent('#page-notice'), /Entry saved/);
    rows = await gridRows(page);
    assert.equal(rows[2].valorentrada, '1234.5');

    // The server refuses the same way when the page's rules are skipped.
    const refused = await page.request.post(url('/fluxo/salvar'), {
      form: { codigocontas: box, historico: 'x', valorentrada: 'inf', datamovimento: '2027-03-05', lang: 'pt', redirect: `/?caixa[]=${box}` },
      maxRedirects: 0,
    });
    assert.equal(refused.status(), 303);
    assert.match(refused.headers().location, /fluxo_msg=money_invalid/);
    await page.goto(url(refused.headers().location));
    assert.match(await page.textContent('#page-notice'), /Invalid amount/);
    assert.equal((await gridRows(page)).length, 3);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    await orlix.stop();
  }
};
