'use strict';
// Page times as the user's window sees them: the ledger's first page and a
// filter change, in Chromium over the loopback connection, with a few
// hundred entries. Prints the median of each over several runs.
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
    const first = [], filter = [];
    let sample;
    for (let r = 0; r < runs; r++) {
      await page.goto(new URL('/', orlix.url).href, { waitUntil: 'load' });
      sample = await timing();
      first.push(sample.load);
      await page.fill('input[name="historico"]', r % 2 ? 'venda' : 'compra');
      await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.press('input[name="historico"]', 'Enter')]);
      filter.push((await timing()).load);
    }
    console.log(`first page: median ${median(first).toFixed(1)} ms (of ${runs}); ` +
      `body ${sample.encoded} bytes sent for ${sample.decoded}`);
    console.log(`filter change: median ${median(filter).toFixed(1)} ms (of ${runs})`);
  } finally {
    await browser.close();
    await orlix.stop();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
