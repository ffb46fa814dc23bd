'use strict';
// Shared steps of the ledger page tests: a logged-in administrator on a fresh
// orlix, and quick ways to put boxes, chart lines, users and entries in place
// through the application's own routes (with the page's cookies).

const ADMIN_PASSWORD = 'segredo-admin';

// `timezoneId` puts the browser in a zone (give the server the same one in
// env.TZ, as on one desktop).
async function startLedger(h, { width = 1366, height = 768, env, timezoneId } = {}) {
  const orlix = await h.startOrlix({ env: { ORLIX_ADMIN_PASSWORD: ADMIN_PASSWORD, ...(env || {}) } });
  const browser = await h.launchBrowser();
  const context = await browser.newContext({ viewport: { width, height }, ...(timezoneId ? { timezoneId } : {}) });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // A script or handler the content security policy refused is a broken page.
  page.on('console', (message) => {
    if (message.type() === 'error' && /Content Security Policy/i.test(message.text())) errors.push(message.text());
  });
  await h.login(page, orlix.url, 'admin', ADMIN_PASSWORD);
  const stop = async () => {
    await browser.close();
    await orlix.stop();
  };
  return { orlix, browser, context, page, errors, stop, url: (path) => new URL(path, orlix.url).href };
}

async function post(page, base, path, form) {
  const response = await page.request.post(new URL(path, base).href, { form, maxRedirects: 0 });
  if (response.status() !== 303) throw new Error(`${path} answered ${response.status()}`);
  return response.headers().location;
}

// The code of a cash box or chart line, read from the filter panel's checklists.
async function codeOf(page, base, listName, label) {
  await page.goto(new URL('/', base).href);
  const code = await page.evaluate(([name, text]) => {
    for (const input of document.querySelectorAll(`input[name="${name}"]`)) {
      if (input.parentElement.textContent.trim() === text) return input.value;
    }
    return null;
  }, [listName, label]);
  if (!code) throw new Error(`no ${listName} labelled ${label}`);
  return code;
}

async function addBox(page, base, descricao, reserved = false) {
  await post(page, base, '/contas/salvar', { codigocontas: '', descricao, administrador: reserved ? '1' : '' });
  return codeOf(page, base, 'caixa[]', descricao);
}

async function addLine(page, base, descricao, mnemonico, corfundo = '#ffffff', tipo = 'D') {
  await post(page, base, '/planos/salvar', { codigo: '', descricao, mnemonico, tipo, corfundo });
  return codeOf(page, base, 'plano_contas[]', descricao);
}

async function addUser(page, base, nome, usuario, senha, perfil = 'usuario') {
  await post(page, base, '/usuarios/salvar', { id: '', nome, usuario, senha, perfil, ativo: '1' });
}

// An entry through the editor's route; `fields` overrides the defaults
// (an entry needs a history and exactly one amount).
async function addEntry(page, base, fields) {
  await post(page, base, '/fluxo/salvar', {
    codigofluxo: '', codigocontas: '', codigoplanodecontas: '', datamovimento: '2027-03-01',
    dataocorrencia: '', numerodocumento: '', historico: 'Lançamento', valorentrada: '', valorsaida: '',
    gravar_movimento: '1', redirect: '/', ...fields,
  });
}

// Runs `action` (a filter, a sort, an entry change) and waits until the page
// has swapped in the new grid, which it does without loading a new page.
async function gridUpdate(page, action) {
  const read = () => document.documentElement.getAttribute('data-grid-version') || '0';
  const before = await page.evaluate(read);
  await action();
  await page.waitForFunction((v) => (document.documentElement.getAttribute('data-grid-version') || '0') !== v, before);
}

// The grid's data rows as plain objects (the row's data attributes).
function gridRows(page) {
  return page.$$eval('#grid-body tr.row-mov', (rows) => rows.map((tr) => ({
    ...tr.dataset,
    classes: tr.className,
    balance: tr.querySelector('td.col-balance').textContent.trim(),
    cells: Array.from(tr.cells).map((td) => td.textContent.trim()),
  })));
}

// "1.234,56" or "-1.234,56" as a number.
function brMoney(text) {
  return Number(text.replace(/\./g, '').replace(',', '.'));
}

function localIso(d) {
  const p = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}`;
}

async function openWindows(page) {
  return page.$$eval('.modal-backdrop', (els) => els.filter((e) => getComputedStyle(e).display !== 'none').map((e) => e.id));
}

module.exports = {
  ADMIN_PASSWORD, startLedger, post, addBox, addLine, addUser, addEntry, gridUpdate, gridRows, brMoney, localIso, openWindows,
};
