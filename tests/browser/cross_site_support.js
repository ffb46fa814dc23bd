'use strict';
// What the forged-request tests share: an attacker's page that submits forms,
// loads images, posts with fetch and frames pages of the application, the
// server that serves it, and a snapshot of the victim's data to compare.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

function sql(dbPath, query) {
  return execFileSync('sqlite3', [dbPath, query], { encoding: 'utf8' }).trim();
}

function escapeAttr(text) {
  return String(text).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
}

// One auto-submitted form per change, each into a frame of its own so that
// every one of them is sent; then the images, the fetches and the frames.
function attackerPage(app, targets) {
  const forms = targets.forms.map((f, i) => {
    const fields = Object.entries(f.fields || {})
      .map(([k, v]) => `<input type="hidden" name="${escapeAttr(k)}" value="${escapeAttr(v)}">`)
      .join('');
    return `<iframe name="f${i}"></iframe>` +
      `<form id="form${i}" method="${f.method}" action="${f.own ? '' : app}${f.path}" target="f${i}">${fields}</form>`;
  });
  const images = targets.images.map((p) => `<img src="${app}${p}" alt="">`);
  const framed = (targets.framed || []).map((p) => `<iframe class="framed" src="${app}${p}"></iframe>`);
  const fetches = JSON.stringify(targets.fetches || []);
  return `<!DOCTYPE html><html><head><title>attacker</title></head><body>
${forms.join('\n')}
${images.join('\n')}
${framed.join('\n')}
<script>
  for (const form of document.querySelectorAll('form')) form.submit();
  for (const f of ${fetches}) {
    fetch('${app}' + f.path, { method: 'POST', mode: 'no-cors', credentials: 'include',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams(f.fields).toString() }).catch(() => {});
  }
  fetch('${app}/exit', { method: 'POST', mode: 'no-cors' }).catch(() => {});
  fetch('${app}/api/exit', { mode: 'no-cors' }).catch(() => {});
  setTimeout(() => { document.title = 'sent'; }, 1500);
</script>
</body></html>`;
}

// The attacker's server counts the forms posted back to it, which shows the
// page really submitted its forms.
function serve(html, host = '127.0.0.1') {
  return new Promise((resolve) => {
    const server = http.createServer((req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      if (req.url !== '/seen') return res.end(html);
      // Not the attacker's page again: in its frame it would submit everything anew.
      server.seen = (server.seen || 0) + 1;
      res.end('<!DOCTYPE html><title>seen</title>');
    });
    server.listen(0, host, () => resolve(server));
  });
}

// The counts every forged request would change.
function snapshot(db, dataDir) {
  return {
    fluxo: sql(db, 'SELECT COUNT(*) FROM fluxo'),
    live: sql(db, "SELECT COUNT(*) FROM fluxo WHERE COALESCE(excluido, 0) IN (0, '0', 'N')"),
    confirmed: sql(db, 'SELECT COUNT(*) FROM fluxo WHERE confirmacao = 1'),
    contas: sql(db, 'SELECT COUNT(*) FROM contas'),
    planos: sql(db, 'SELECT COUNT(*) FROM planodecontas'),
    usuarios: sql(db, 'SELECT COUNT(*) FROM usuarios'),
    programas: sql(db, 'SELECT COUNT(*) FROM programacao'),
    settings: sql(db, 'SELECT COUNT(*) FROM configuracoes'),
    regras: sql(db, 'SELECT COUNT(*) FROM conciliacao_regra'),
    lotes: sql(db, 'SELECT COUNT(*) FROM conciliacao_lote'),
    backups: fs.readdirSync(path.join(dataDir, 'backups')).length,
  };
}

module.exports = { sql, attackerPage, serve, snapshot };
