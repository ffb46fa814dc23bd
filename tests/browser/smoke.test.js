'use strict';
// The harness itself works end to end: orlix starts on a free port with its
// own data directory, the browser reaches it, and both are torn down.
const assert = require('node:assert/strict');

module.exports = async function smoke(h) {
  const orlix = await h.startOrlix();
  const browser = await h.launchBrowser();
  try {
    const page = await browser.newPage();
    const response = await page.goto(`${orlix.url}/api/ping`);
    assert.equal(response.status(), 200);
    const ping = JSON.parse(await response.text());
    assert.equal(ping.app, 'orlix-app');
    assert.equal(ping.pid, orlix.proc.pid);
  } finally {
    await browser.close();
    await orlix.stop();
  }
};
