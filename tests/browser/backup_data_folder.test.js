'use strict';
// The backup page with the data folder chosen as the backup folder: the live
// database is neither listed nor offered for restore, and asking to download
// or delete it by name is refused with a message while the data stays.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startLedger, addEntry, addBox } = require('./ledger_support');

module.exports = async function backupDataFolder(h) {
  const t = await startLedger(h);
  const { page } = t;
  page.on('dialog', (dialog) => dialog.accept());
  const live = path.join(t.orlix.dataDir, 'orlix.sqlite');
  try {
    const box = await addBox(page, t.orlix.url, 'Caixa Pasta');
    await addEntry(page, t.orlix.url, { codigocontas: box, historico: 'não pode sumir', valorentrada: '7,00' });

    // The copy made at start went to the default folder, and the page names it.
    await page.goto(t.url('/backup?modal=1&tab=backup'));
    assert.match(await page.textContent('#backup-auto-status'), /Último backup automático verificado: \d{2}\/\d{2}\/\d{4}/);

    // Choose the data folder as the backup folder, typed as a user types it.
    await page.click('#pasta_destino', { clickCount: 3 });
    await page.keyboard.press('Control+A');
    await page.keyboard.type(t.orlix.dataDir);
    await page.click('button[name="salvar_pasta"]');
    await page.waitForSelector('#msg-success');
    await page.click('button[name="executar_backup"]');
    await page.waitForSelector('#msg-success');

    const listed = await page.locator('#backup-history tbody tr').allTextContents();
    assert.equal(listed.length, 1, `only the backup just made: ${listed}`);
    assert.match(listed[0], /_orlix\.sqlite/);
    assert.ok(!listed.some((row) => /(^|\s)orlix\.sqlite/.test(row)), `live database listed: ${listed}`);
    // The data folder holds no automatic copy yet.
    assert.match(await page.textContent('#backup-auto-status'), /Ainda não há backup automático verificado/);
    await h.screenshot(page, 'backup-data-folder');

    await page.evaluate(() => window.switchTab('restore'));
    const offered = await page.locator('#restore-table input[name="arquivo_backup"]').evaluateAll(
      (inputs) => inputs.map((input) => input.value));
    assert.equal(offered.length, 1);
    assert.notEqual(offered[0], 'orlix.sqlite');

    // Asked for by name anyway: refused with the message, nothing sent.
    const download = await page.goto(t.url('/backup?modal=1&download=orlix.sqlite'));
    assert.match(download.headers()['content-type'], /text\/html/);
    assert.match(await page.textContent('#msg-error'), /banco de dados em uso/);
    await h.screenshot(page, 'backup-data-folder-refused');

    const deleted = await page.request.post(t.url('/backup?tab=backup&modal=1'), {
      form: { tab: 'backup', modal: '1', excluir_backup: '1', arquivo_backup: 'orlix.sqlite' },
    });
    assert.match(await deleted.text(), /banco de dados em uso/);
    const restored = await page.request.post(t.url('/backup?tab=restore&modal=1'), {
      form: { tab: 'restore', modal: '1', executar_restauracao: '1', arquivo_backup: 'orlix.sqlite' },
    });
    assert.match(await restored.text(), /banco de dados em uso/);
    assert.ok(fs.existsSync(live));

    await page.goto(t.url('/'));
    assert.ok((await page.textContent('body')).includes('não pode sumir'));
    assert.deepEqual(t.errors, []);
  } finally {
    await t.stop();
  }
};
