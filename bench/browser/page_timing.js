'use strict';
// Page times as the user's window sees them: the ledger's first page, then a
// filter change, a sort and an entry save, in Chromium over the loopback
// connection, with a few hundred entries. Prints the median of each over
// several runs. A change counts as done when the grid on screen is the new
// one (a fresh page after a full load, or a swapped grid) and, for a save,
// the saved row is highlighted; so full loads and partial updates compare.
//
//   node bench/browser/page_timing.js [runs]       (ORLIX_BIN picks the binary)
const h = require('../../tests/browser/harness');
const { ADMIN_PASSWORD, post, addBox } = require('../../tests/browser/ledger_support');

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  const runs = Number(process.argv[2] || 15);
  const orlix = await h.startOrlix({ env: { ORLIX_ADMIN_PASSWORD: ADMIN_PASSWORD } });
  const browser = await h.launchBrowser();
  try {
    const page = await browser.newPage({ viewport: { width: 1366, height: 768 } });
    await h.login(page, orlix.url, 'admin', ADMIN_PASSWORD);
    const box = await addBox(page, orlix.url, 'Medida');
    for (let i = 1; i <= 300; i++) {
      await post(page, orlix.url, '/fluxo/salvar', {
        codigocontas: box, datamovimento: `2027-04-${String((i % 28) + 1).padStart(2, '0')}`,
        historico: `Linha ${i} ${i % 2 ? 'venda' : 'compra'}`, valorentrada: String(i), lang: 'pt', redirect: '/',
      });
    }
    const timing = () => page.evaluate(() => {
      const n = performance.getEntriesByType('navigation')[0];
      return { load: n.loadEventEnd - n.startTime, response: n.responseEnd - n.startTime,
        bytes: n.transferSize, encoded: n.encodedBodySize, decoded: n.decodedBodySize };
    });
    // Marks the grid on screen as the old one, runs the action, and waits
    // until a complete page shows a grid without the mark (and `also` holds).
    const settled = async (action, also = 'true') => {
      await page.evaluate(() => { document.getElementById('grid-body').dataset.old = '1'; });
      const t0 = performance.now();
      await action();
      for (;;) {
        const done = await page.evaluate(`(() => { const b = document.getElementById('grid-body');
          return document.readyState === 'complete' && !!b && !b.dataset.old && (${also}); })()`).catch(() => false);
        if (done) return performance.now() - t0;
        await new Promise((r) => setTimeout(r, 5));
      }
    };
    const first = [], filter = [], sort = [], save = [];
    let sample;
    for (let r = 0; r < runs; r++) {
      await page.goto(new URL('/', orlix.url).href, { waitUntil: 'load' });
      sample = await timing();
      first.push(sample.load);
      await page.fill('input[name="historico"]', r % 2 ? 'venda' : 'compra');
      filter.push(await settled(() => page.press('input[name="historico"]', 'Enter')));
      sort.push(await settled(() => page.click('th[data-sort="f.historico"]')));
      await page.dblclick('#grid-body tr.row-mov:nth-child(3) td:nth-child(4)');
      await page.fill('#mov-historico', `Linha ${r} ${r % 2 ? 'venda' : 'compra'} editada`);
      save.push(await settled(() => page.click('#mov-btn-save'), "!!document.querySelector('#grid-body tr.row-flash')"));
    }
    console.log(`first page: median ${median(first).toFixed(1)} ms (of ${runs}); ` +
      `body ${sample.encoded} bytes sent for ${sample.decoded}`);
    for (const [name, values] of [['filter change', filter], ['sort', sort], ['save', save]])
      console.log(`${name}: median ${median(values).toFixed(1)} ms (of ${runs})`);
  } finally {
    await browser.close();
    await orlix.stop();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
