'use strict';
// The maintenance windows of the main page, end to end: a backup made on the
// backup tab is restored on the restore tab (the later entry disappears from
// the ledger), the diagnostics run on the repair tab, and the demonstration
// data loaded in English from the cleanup window shows in the ledger.
const assert = require('node:assert/strict');
const { startLedger, addEntry, addBox } = require('./ledger_support');

module.exports = async function maintenance(h) {
  const t = await startLedger(h);
  const { page } = t;
  const dialogs = [];
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    dialog.accept();
  });
  try {
    const box = await addBox(page, t.orlix.url, 'Caixa Backup');
    await addEntry(page, t.orlix.url, { codigocontas: box, historico: 'guardado no backup', valorentrada: '10,00' });

    // Backup tab: make a backup into the default folder.
    await page.goto(t.url('/backup?modal=1&tab=backup'));
    await page.click('button[name="executar_backup"]');
    await page.waitForSelector('#msg-success');
    assert.match(await page.textContent('#msg-success'), /Arquivo gerado: \d{4}_\d{2}_\d{2}_\d{2}_\d{2}_\d{2}_orlix\.sqlite/);
    // Besides the automatic copy the server made at start.
    const rows = await page.locator('#backup-history tbody tr').allTextContents();
    assert.equal(rows.filter((row) => !/_orlix_auto_diario/.test(row)).length, 1, `${rows}`);
    await h.screenshot(page, 'maintenance-backup');

    // The automatic backup settings, typed as a user types them: a count out
    // of bounds is refused in the page's language, a good one is kept.
    const typeInto = async (selector, text) => {
      await page.click(selector, { clickCount: 3 });
      await page.keyboard.press('Control+A');
      await page.keyboard.type(text);
    };
    await typeInto('#backup_auto_diarios', '400');
    await page.click('button[name="salvar_backup_auto"]');
    await page.waitForSelector('#msg-error');
    assert.match(await page.textContent('#msg-error'), /números inteiros de 0 a 366/);
    assert.equal(await page.inputValue('#backup_auto_diarios'), '7');
    await typeInto('#backup_auto_diarios', '10');
    await typeInto('#backup_auto_semanais', '2');
    await page.click('button[name="salvar_backup_auto"]');
    await page.waitForSelector('#msg-success');
    assert.match(await page.textContent('#msg-success'), /Configuração dos backups automáticos salva/);
    assert.equal(await page.inputValue('#backup_auto_diarios'), '10');
    assert.equal(await page.inputValue('#backup_auto_semanais'), '2');
    assert.ok(await page.isChecked('#backup_auto_ativo'));
    assert.match(await page.textContent('#backup-auto-status'), /10 diários e 2 semanais mantidos/);
    await h.screenshot(page, 'maintenance-backup-auto');
    await page.uncheck('#backup_auto_ativo');
    await page.click('button[name="salvar_backup_auto"]');
    await page.waitForSelector('#msg-success');
    assert.match(await page.textContent('#backup-auto-status'), /Backups automáticos desligados/);
    assert.ok(!(await page.isChecked('#backup_auto_ativo')));

    await addEntry(page, t.orlix.url, { codigocontas: box, historico: 'depois do backup', valorentrada: '5,00' });

    // Restore tab: the first row (the newest backup) is preselected.
    await page.goto(t.url('/backup?modal=1'));
    await page.evaluate(() => window.switchTab('restore'));
    assert.ok(await page.isVisible('#tab-restore'));
    assert.ok(!(await page.isVisible('#tab-backup')));
    await page.click('#form-restore button[type="submit"]');
    await page.waitForSelector('#tab-restore #msg-success');
    assert.match(await page.textContent('#tab-restore #msg-success'), /Cópia de segurança criada automaticamente/);
    await h.screenshot(page, 'maintenance-restore');

    await page.goto(t.url('/'));
    const ledger = await page.textContent('body');
    assert.ok(ledger.includes('guardado no backup'));
    assert.ok(!ledger.includes('depois do backup'));

    // Repair tab: the diagnostics of the restored database.
    await page.goto(t.url('/reparar_base?modal=1'));
    assert.ok(await page.isVisible('#tab-repair'));
    assert.equal((await page.textContent('#diag-integrity')).trim(), 'OK');
    assert.equal((await page.textContent('#diag-summaries')).trim(), 'Conferem com os lançamentos');
    assert.match(await page.textContent('#table-counts'), /fluxo: \d+/);
    await page.click('text=Executar Diagnóstico');
    await page.waitForSelector('#diag-health');
    await h.screenshot(page, 'maintenance-repair');
    // Releasing the locks asks first, in the page's language.
    await page.click('form:has(input[name="acao_limpar_locks"]) button[type="submit"]');
    await page.waitForSelector('#tab-repair #msg-success, #tab-repair #msg-error');
    assert.equal(dialogs.at(-1), 'Deseja executar o checkpoint e liberar travas residuais?');

    // Cleanup window: the demonstration data in English.
    await page.goto(t.url('/limpar_base?modal=1'));
    await page.selectOption('#idioma_demo', 'en');
    await page.fill('#confirmacao_demo', 'DEMO');
    await page.click('#form-demo button[type="submit"]');
    await page.waitForSelector('#resultado');
    assert.match(await page.textContent('#msg-success'), /Demo Database generated successfully in English!/);
    assert.match(await page.textContent('#resultado'), /48 entries/);
    await h.screenshot(page, 'maintenance-cleanup');

    await page.goto(t.url('/'));
    const demo = await page.textContent('body');
    assert.ok(demo.includes('Product Sales Invoice - Alpha Corp'));
    assert.ok(demo.includes('Brannock Business Checking'));
    assert.ok(!demo.includes('guardado no backup'));
    assert.deepEqual(t.errors, []);
  } finally {
    await t.stop();
  }
};
