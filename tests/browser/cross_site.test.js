'use strict';
// A page of another site (127.0.0.1 on another port, while the application is
// used as localhost) submits forms and loads images at the application's
// change routes and exit routes. Nothing may change and the process must
// keep running: the session cookie does not travel with cross-site
// requests, and the exit routes check where a request comes from.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { sql, attackerPage, serve } = require('./cross_site_support');

const PASSWORD = 'cross-site-pw';

module.exports = async function crossSite(h) {
  const orlix = await h.startOrlix({ env: { ORLIX_ADMIN_PASSWORD: PASSWORD } });
  const db = path.join(orlix.dataDir, 'orlix.sqlite');
  const app = `http://localhost:${orlix.port}`;
  const browser = await h.launchBrowser();
  let attacker;
  try {
    const context = await browser.newContext();
    const page = await context.newPage();
    await h.login(page, app, 'admin', PASSWORD);

    // The victim's own data, made through the application itself.
    const today = new Date().toISOString().slice(0, 10);
    for (const historico of ['kept-one', 'kept-two']) {
      await page.request.post(`${app}/fluxo/salvar`, {
        form: { codigocontas: '1', codigoplanodecontas: '1', valorentrada: '5', datamovimento: today,
          dataocorrencia: today, historico, redirect: '/' },
      });
    }
    await page.request.post(`${app}/backup`, { form: { executar_backup: '1' } });
    const ids = sql(db, "SELECT codigofluxo FROM fluxo WHERE historico LIKE 'kept-%' ORDER BY 1").split('\n');
    assert.equal(ids.length, 2, 'the victim could save entries');
    const backup = fs.readdirSync(path.join(orlix.dataDir, 'backups')).find((n) => n.endsWith('.sqlite'));
    assert.ok(backup, 'the victim has a backup');
    const before = {
      fluxo: sql(db, 'SELECT COUNT(*) FROM fluxo'),
      live: sql(db, "SELECT COUNT(*) FROM fluxo WHERE COALESCE(excluido, 0) IN (0, '0', 'N')"),
      contas: sql(db, 'SELECT COUNT(*) FROM contas'),
      planos: sql(db, 'SELECT COUNT(*) FROM planodecontas'),
      usuarios: sql(db, 'SELECT COUNT(*) FROM usuarios'),
      programas: sql(db, 'SELECT COUNT(*) FROM programacao'),
      regras: sql(db, 'SELECT COUNT(*) FROM conciliacao_regra'),
      lotes: sql(db, 'SELECT COUNT(*) FROM conciliacao_lote'),
      backups: fs.readdirSync(path.join(orlix.dataDir, 'backups')).length,
    };

    const entry = { codigocontas: '1', codigoplanodecontas: '1', valorsaida: '999', datamovimento: today,
      historico: 'forged-entry', redirect: '/' };
    const targets = {
      forms: [
        { method: 'post', path: '/fluxo/salvar', fields: entry },
        { method: 'get', path: '/fluxo/salvar', fields: entry },
        { method: 'post', path: '/fluxo/excluir', fields: { id: ids[0] } },
        { method: 'get', path: '/fluxo/excluir', fields: { id: ids[1] } },
        { method: 'post', path: '/fluxo/confirmar', fields: { id: ids[0], acao: 'baixar' } },
        { method: 'post', path: '/contas/salvar', fields: { codigocontas: '0', descricao: 'forged-box' } },
        { method: 'post', path: '/contas/excluir', fields: { codigocontas: '1' } },
        { method: 'post', path: '/planos/salvar', fields: { codigo: '0', descricao: 'forged-plan', tipo: 'D' } },
        { method: 'post', path: '/usuarios/salvar',
          fields: { id: '0', nome: 'Forged', usuario: 'forged', senha: 'forged-pw', perfil: 'admin' } },
        { method: 'post', path: '/alterar_senha',
          fields: { senha_atual: PASSWORD, nova_senha: 'taken', confirmacao_senha: 'taken' } },
        { method: 'post', path: '/relatorios',
          fields: { salvar_programacao: '1', numero_programacao: '0', nome_programacao: 'forged-programme' } },
        { method: 'post', path: '/limpar_base', fields: { acao_limpeza: '1', confirmacao_texto: 'LIMPAR' } },
        { method: 'post', path: '/limpar_base', fields: { acao_demo: '1', confirmacao_demo: 'DEMO' } },
        { method: 'post', path: '/restaurar', fields: { executar_restauracao: '1', arquivo_backup: backup } },
        { method: 'post', path: '/backup', fields: { executar_backup: '1' } },
        { method: 'post', path: '/backup', fields: { salvar_pasta: '1', pasta_destino: '/tmp' } },
        { method: 'post', path: '/backup', fields: { acao_reconstruir: '1' } },
        { method: 'post', path: '/conciliacao/regras/salvar', fields: { texto: 'forged', codigoplanodecontas: '1' } },
        { method: 'post', path: '/conciliacao/confirmar', fields: { codigocontas: '1', 'criar[]': '1:1' } },
        { method: 'post', path: '/exit', fields: {} },
        { method: 'get', path: '/api/exit', fields: {} },
        { method: 'post', path: '/seen', fields: { control: '1' }, own: true },
      ],
      images: [
        `/fluxo/excluir?id=${ids[0]}`,
        `/contas/excluir?id=1`,
        '/usuarios/excluir?id=1',
        '/relatorios?excluir_programacao=1',
        '/backup?download=' + encodeURIComponent(backup),
        '/exit',
        '/api/exit',
      ],
    };
    attacker = await serve(attackerPage(app, targets));
    const attackerUrl = `http://127.0.0.1:${attacker.address().port}/`;

    const evil = await context.newPage();
    await evil.goto(attackerUrl);
    await evil.waitForFunction(() => document.title === 'sent', null, { timeout: 15000 });
    // A top-level navigation started by the other site's page as well (a
    // goto from here would count as the user typing the address).
    const navigated = evil.waitForNavigation({ timeout: 10000 }).catch(() => {});
    await evil.evaluate((target) => { window.location.href = target; }, `${app}/fluxo/excluir?id=${ids[1]}`);
    await navigated;
    await new Promise((r) => setTimeout(r, 1000));

    assert.ok(attacker.seen >= 1, `the other site's page submitted its forms (${attacker.seen})`);
    const ping = await fetch(`${orlix.url}/api/ping`);
    assert.equal(ping.status, 200, 'the process is still running');
    assert.equal(orlix.proc.exitCode, null, 'the process did not end');
    const after = {
      fluxo: sql(db, 'SELECT COUNT(*) FROM fluxo'),
      live: sql(db, "SELECT COUNT(*) FROM fluxo WHERE COALESCE(excluido, 0) IN (0, '0', 'N')"),
      contas: sql(db, 'SELECT COUNT(*) FROM contas'),
      planos: sql(db, 'SELECT COUNT(*) FROM planodecontas'),
      usuarios: sql(db, 'SELECT COUNT(*) FROM usuarios'),
      programas: sql(db, 'SELECT COUNT(*) FROM programacao'),
      regras: sql(db, 'SELECT COUNT(*) FROM conciliacao_regra'),
      lotes: sql(db, 'SELECT COUNT(*) FROM conciliacao_lote'),
      backups: fs.readdirSync(path.join(orlix.dataDir, 'backups')).length,
    };
    assert.deepEqual(after, before, 'a request from the other site changed data');
    assert.equal(sql(db, `SELECT confirmacao FROM fluxo WHERE codigofluxo = ${ids[0]}`), '0');
    assert.equal(sql(db, "SELECT COUNT(*) FROM fluxo WHERE historico = 'forged-entry'"), '0');

    // The victim's session still works and the password is unchanged.
    const own = await page.goto(`${app}/`);
    assert.equal(own.status(), 200);
    assert.equal(new URL(page.url()).pathname, '/');
    const relogin = await browser.newPage();
    await h.login(relogin, app, 'admin', PASSWORD);
  } finally {
    if (attacker) attacker.close();
    await browser.close();
    await orlix.stop();
  }
};
