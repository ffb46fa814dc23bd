'use strict';
// A page on another port of localhost is the same site as the application
// to the browser, so the SameSite=Strict session cookie travels with its
// requests. It submits forms, posts with fetch, loads images at change
// links and frames the users page: nothing may change, nothing may be shown
// in its frames, and the victim's own windows keep working.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { sql, attackerPage, serve, snapshot } = require('./cross_site_support');

const PASSWORD = 'other-port-pw';

module.exports = async function otherPort(h) {
  const orlix = await h.startOrlix({ env: { ORLIX_ADMIN_PASSWORD: PASSWORD } });
  const db = path.join(orlix.dataDir, 'orlix.sqlite');
  const app = `http://localhost:${orlix.port}`;
  const browser = await h.launchBrowser();
  let attacker;
  try {
    const context = await browser.newContext();
    const page = await context.newPage();
    await h.login(page, app, 'admin', PASSWORD);

    const today = new Date().toISOString().slice(0, 10);
    for (const historico of ['kept-one', 'kept-two']) {
      const saved = await page.request.post(`${app}/fluxo/salvar`, {
        headers: { Origin: app },
        form: { codigocontas: '5858', codigoplanodecontas: '1', valorentrada: '5', datamovimento: today,
          dataocorrencia: today, historico, redirect: '/' },
      });
      assert.ok(saved.ok(), `the victim's own save works (${saved.status()})`);
    }
    await page.request.post(`${app}/backup`, { headers: { Origin: app }, form: { executar_backup: '1' } });
    const ids = sql(db, "SELECT codigofluxo FROM fluxo WHERE historico LIKE 'kept-%' ORDER BY 1").split('\n');
    assert.equal(ids.length, 2, 'the victim could save entries');
    const backup = fs.readdirSync(path.join(orlix.dataDir, 'backups')).find((n) => n.endsWith('.sqlite'));
    assert.ok(backup, 'the victim has a backup');
    const adminId = sql(db, "SELECT id FROM usuarios WHERE usuario = 'admin'");
    const before = snapshot(db, orlix.dataDir);

    const entry = { codigocontas: '5858', codigoplanodecontas: '1', valorsaida: '999', datamovimento: today,
      historico: 'forged-entry', redirect: '/' };
    const changes = [
      { path: '/fluxo/salvar', fields: entry },
      { path: '/fluxo/excluir', fields: { id: ids[0] } },
      { path: '/fluxo/confirmar', fields: { id: ids[0], acao: 'baixar' } },
      { path: '/contas/salvar', fields: { codigocontas: '0', descricao: 'forged-box' } },
      { path: '/contas/excluir', fields: { codigocontas: '5859' } },
      { path: '/planos/salvar', fields: { codigo: '0', descricao: 'forged-plan', tipo: 'D' } },
      { path: '/planos/excluir', fields: { codigo: '3' } },
      { path: '/usuarios/salvar', fields: { id: '0', nome: 'Forged', usuario: 'forged', senha: 'forged-pw', perfil: 'admin' } },
      { path: '/usuarios/salvar', fields: { id: adminId, nome: 'Admin', usuario: 'admin', perfil: 'user' } },
      { path: '/alterar_senha', fields: { senha_atual: PASSWORD, nova_senha: 'taken', confirmacao_senha: 'taken' } },
      { path: '/relatorios', fields: { salvar_programacao: '1', numero_programacao: '0', nome_programacao: 'forged' } },
      { path: '/limpar_base', fields: { acao_limpeza: '1', confirmacao_texto: 'LIMPAR' } },
      { path: '/restaurar', fields: { executar_restauracao: '1', arquivo_backup: backup } },
      { path: '/backup', fields: { executar_backup: '1' } },
      { path: '/backup', fields: { salvar_pasta: '1', pasta_destino: '/tmp' } },
      { path: '/conciliacao/regras/salvar', fields: { texto: 'forged', codigoplanodecontas: '1' } },
    ];
    const targets = {
      forms: [
        ...changes.map((c) => ({ method: 'post', ...c })),
        { method: 'post', path: '/seen', fields: { control: '1' }, own: true },
      ],
      fetches: changes,
      images: [
        `/fluxo/excluir?id=${ids[1]}`,
        `/fluxo/confirmar?id=${ids[1]}&acao=baixar`,
        '/contas/excluir?id=5859',
        '/planos/excluir?id=3',
        '/usuarios/excluir?id=1',
        '/relatorios?excluir_programacao=1',
      ],
      framed: ['/usuarios', '/'],
    };
    // The attacker listens on another port of the same name.
    attacker = await serve(attackerPage(app, targets), '::');
    const attackerUrl = `http://localhost:${attacker.address().port}/`;

    const evil = await context.newPage();
    await evil.goto(attackerUrl);
    await evil.waitForFunction(() => document.title === 'sent', null, { timeout: 15000 });
    await new Promise((r) => setTimeout(r, 1000));

    assert.ok(attacker.seen >= 1, `the other port's page submitted its forms (${attacker.seen})`);
    assert.equal((await fetch(`${orlix.url}/api/ping`)).status, 200, 'the process is still running');
    assert.deepEqual(snapshot(db, orlix.dataDir), before, 'a request from the other port changed data');
    assert.equal(sql(db, "SELECT perfil FROM usuarios WHERE usuario = 'admin'"), 'admin');

    // The framed pages show nothing of the application.
    for (const frame of evil.frames()) {
      if (frame === evil.mainFrame()) continue;
      const shown = await frame.evaluate(() => document.body ? document.body.innerText : '').catch(() => '');
      assert.ok(!/admin|Administrador|Caixa/i.test(shown), `a frame at ${frame.url()} showed: ${shown.slice(0, 80)}`);
    }

    // The victim's own windows, framed by the application itself, still work.
    const framedOwn = await page.goto(`${app}/?modal_rel_generico=1`).catch((e) => e);
    if (framedOwn instanceof Error || !framedOwn.ok()) throw new Error('own page: ' + (framedOwn instanceof Error ? framedOwn.message : framedOwn.status() + ' ' + (await framedOwn.text()).slice(0, 200)));
    await page.waitForFunction(() => {
      const f = document.getElementById('relatorio-generico-frame');
      return f && f.contentDocument && f.contentDocument.body && f.contentDocument.body.innerText.trim().length > 0;
    }, null, { timeout: 10000 });
    const own = await page.goto(`${app}/`);
    assert.equal(own.status(), 200);
  } finally {
    if (attacker) attacker.close();
    await browser.close();
    await orlix.stop();
  }
};
