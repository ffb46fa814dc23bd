'use strict';
// The bank reconciliation window from the ledger menu: a chart-line rule
// typed in, an OFX statement (Latin-1, with accents) read and proposed side
// by side, a tie resolved by hand, the batch confirmed (the ledger behind
// shows the created entry), the same file read again (nothing offered twice),
// the batch undone, and a CSV statement asking for its columns once.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startLedger, addBox, addLine, addEntry, gridRows } = require('./ledger_support');

function ofx(txns, balance) {
  const list = txns.map((t) => `<STMTTRN>\n<TRNTYPE>${t.amount.startsWith('-') ? 'DEBIT' : 'CREDIT'}\n` +
    `<DTPOSTED>${t.date}120000[-3:BRT]\n<TRNAMT>${t.amount}\n<FITID>${t.fitid}\n` +
    (t.doc ? `<CHECKNUM>${t.doc}\n` : '') + `<MEMO>${t.memo}\n</STMTTRN>\n`).join('');
  const text = 'OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\n' +
    'CHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n<OFX>\n' +
    '<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20261215<LANGUAGE>POR</SONRS>' +
    '</SIGNONMSGSRSV1>\n<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS>' +
    '<CURDEF>BRL\n<BANKACCTFROM><BANKID>341<ACCTID>1<ACCTTYPE>CHECKING</BANKACCTFROM>\n' +
    `<BANKTRANLIST><DTSTART>20261201<DTEND>20261215\n${list}</BANKTRANLIST>` +
    `<LEDGERBAL><BALAMT>${balance}<DTASOF>20261215</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n`;
  return Buffer.from(text, 'latin1');
}

module.exports = async function bankReconciliation(h) {
  const t = await startLedger(h);
  const { page } = t;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orlix-bank-'));
  try {
    const box = await addBox(page, t.orlix.url, 'Banco Itaú');
    const fees = await addLine(page, t.orlix.url, 'Tarifas bancárias', 'TAR');
    const base = { codigocontas: box, codigoplanodecontas: fees };
    await addEntry(page, t.orlix.url, { ...base, datamovimento: '2026-12-02', historico: 'Supermercado', numerodocumento: '778', valorsaida: '150,25' });
    await addEntry(page, t.orlix.url, { ...base, datamovimento: '2026-12-05', historico: 'Cliente Silva', valorentrada: '300,00' });
    await addEntry(page, t.orlix.url, { ...base, datamovimento: '2026-12-10', historico: 'Aluguel sala A', valorsaida: '50,00' });
    await addEntry(page, t.orlix.url, { ...base, datamovimento: '2026-12-10', historico: 'Aluguel sala B', valorsaida: '50,00' });
    const statement = path.join(dir, 'extrato.ofx');
    fs.writeFileSync(statement, ofx([
      { date: '20261202', amount: '-150.25', fitid: 'A1', memo: 'Pão de Açúcar', doc: '000778' },
      { date: '20261204', amount: '300.00', fitid: 'A2', memo: 'Depósito Silva' },
      { date: '20261210', amount: '-50.00', fitid: 'A3', memo: 'Aluguel' },
      { date: '20261211', amount: '-8.90', fitid: 'A4', memo: 'Tarifa pacote serviços' },
    ], '90.85'));

    // From the ledger's menu, in its window.
    await page.goto(t.url('/'));
    await page.click('#menu-cadastros .menu-button');
    await page.click('#menu-cadastros [data-action="conciliacao"]');
    assert.ok(await page.isVisible('#conciliacao-modal'));
    const w = page.frameLocator('#conciliacao-frame');
    await w.locator('#bank-rule-text').waitFor();

    // A rule typed as a user types it.
    await w.locator('#bank-rule-text').click();
    await page.keyboard.type('tarifa');
    await w.locator('#bank-rule-plan').selectOption(fees);
    await w.locator('#bank-rule-form button[type=submit]').click();
    await w.locator('#bank-rules li', { hasText: 'Tarifas bancárias' }).waitFor();

    // The statement, proposed line by line.
    await w.locator('#bank-box').selectOption(box);
    await w.locator('#bank-file').setInputFiles(statement);
    await w.locator('#bank-read').click();
    await w.locator('#bank-review').waitFor();
    const rows = w.locator('#bank-lines tr.bank-line');
    assert.equal(await rows.count(), 4);
    assert.match(await rows.nth(0).textContent(), /Pão de Açúcar/);
    assert.match(await rows.nth(0).locator('.bank-entry').textContent(), /Supermercado/);
    assert.match(await rows.nth(1).locator('.bank-entry').textContent(), /Cliente Silva/);
    assert.match(await rows.nth(2).getAttribute('class'), /tie/);
    assert.equal(await rows.nth(2).locator('.bank-choice').inputValue(), '', 'a tie is never chosen for the user');
    assert.equal(await rows.nth(3).locator('.bank-choice').inputValue(), 'c', 'the rule proposes a new entry');
    assert.equal(await rows.nth(3).locator('.bank-plan').inputValue(), fees);
    assert.match(await w.locator('#bank-summary').textContent(), /4 linha\(s\): 2 com sugestão, 1 com empate, 0 já conciliada/);
    await h.screenshot(page, 'bank-reconciliation-review');

    // The user settles the tie with rent B and confirms.
    const tie = rows.nth(2).locator('.bank-choice');
    const rentB = await tie.locator('option', { hasText: 'Aluguel sala B' }).getAttribute('value');
    await tie.selectOption(rentB);
    await w.locator('#bank-confirm').click();
    await w.locator('#bank-message.success').waitFor();
    assert.match(await w.locator('#bank-message').textContent(), /3 baixado\(s\), 1 criado\(s\)/);
    await w.locator('#bank-batches li.bank-batch').first().waitFor();
    await h.screenshot(page, 'bank-reconciliation-confirmed');

    // Closing the window refreshes the ledger behind it: the bank's fee is there, settled.
    await page.click('#conciliacao-modal [data-close]');
    await page.waitForFunction(() => document.querySelector('#grid-body').textContent.includes('Tarifa pacote'));
    const fee = (await gridRows(page)).find((r) => r.cells.some((c) => c.includes('Tarifa pacote')));
    assert.ok(fee, 'the created entry is in the grid');

    // The same file again: every line already reconciled, nothing offered.
    await page.click('#menu-cadastros .menu-button');
    await page.click('#menu-cadastros [data-action="conciliacao"]');
    await w.locator('#bank-box').selectOption(box);
    await w.locator('#bank-file').setInputFiles(statement);
    await w.locator('#bank-read').click();
    await w.locator('#bank-review').waitFor();
    assert.equal(await w.locator('#bank-lines tr.bank-line.done').count(), 4);
    assert.equal(await w.locator('#bank-lines .bank-choice').count(), 0);

    // Undo the batch: the lines are offered again.
    page.once('dialog', (d) => d.accept());
    await w.locator('#bank-batches .bank-undo').first().click();
    await w.locator('#bank-batches li.undone').waitFor();
    await w.locator('#bank-read').click();
    await w.locator('#bank-review').waitFor();
    assert.equal(await w.locator('#bank-lines tr.bank-line.done').count(), 0);
    assert.equal(await w.locator('#bank-lines .bank-choice').count(), 4);

    // A CSV statement: the columns are asked once, with a sample of the file.
    const csv = path.join(dir, 'extrato.csv');
    fs.writeFileSync(csv, Buffer.from('Data;Histórico;Valor\n04/12/2026;Depósito Silva;300,00\n', 'latin1'));
    await w.locator('#bank-file').setInputFiles(csv);
    await w.locator('#bank-read').click();
    await w.locator('#bank-columns').waitFor();
    assert.match(await w.locator('#bank-sample').textContent(), /Histórico/);
    await w.locator('#csv_data').selectOption('0');
    await w.locator('#csv_descricao').selectOption('1');
    await w.locator('#csv_valor').selectOption('2');
    await h.screenshot(page, 'bank-reconciliation-csv-columns');
    await w.locator('#bank-read').click();
    await w.locator('#bank-review').waitFor();
    assert.ok(await w.locator('#bank-columns').isHidden());
    assert.match(await w.locator('#bank-lines tr.bank-line').first().locator('.bank-entry').textContent(), /Cliente Silva/);

    // A file that is no statement gets a clear message.
    const notes = path.join(dir, 'notas.ofx');
    fs.writeFileSync(notes, 'lista de compras\n');
    await w.locator('#bank-file').setInputFiles(notes);
    await w.locator('#bank-read').click();
    await w.locator('#bank-message.error').waitFor();
    assert.match(await w.locator('#bank-message').textContent(), /não é um extrato OFX/);
    assert.deepEqual(t.errors, []);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    await t.stop();
  }
};
