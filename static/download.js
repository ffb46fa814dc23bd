// Downloads a workbook the server builds, in the browser itself, and tells
// where the server also kept a copy. The browser's own download shows the
// file; nothing claims that a spreadsheet program opened it.
(function () {
  'use strict';

  // Header values reach scripts byte for byte as Latin-1; the server writes
  // the name in UTF-8.
  function utf8(latin1) {
    try { return decodeURIComponent(escape(latin1)); } catch (e) { return latin1; }
  }
  function fileName(res) {
    var m = /filename="?([^";]+)"?/.exec(res.headers.get('Content-Disposition') || '');
    return m ? utf8(m[1]) : 'relatorio.xlsx';
  }

  // url with GET, or a form's fields with POST. Resolves to {name, savedCopy}.
  function download(url, body) {
    var init = { credentials: 'same-origin' };
    if (body) { init.method = 'POST'; init.body = body; }
    return fetch(url, init).then(function (res) {
      if (!res.ok) return res.text().then(function (t) { throw new Error(t || ('HTTP ' + res.status)); });
      var saved = res.headers.get('X-Orlix-Saved-Copy');
      var name = fileName(res);
      return res.blob().then(function (blob) {
        var link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = name;
        document.body.appendChild(link);
        link.click();
        setTimeout(function () { URL.revokeObjectURL(link.href); link.remove(); }, 1000);
        return { name: name, savedCopy: saved ? decodeURIComponent(saved) : '' };
      });
    });
  }

  // The sentence shown after a download.
  function told(result, texts) {
    return texts.downloaded.replace(':file', result.name) +
      (result.savedCopy ? ' ' + texts.savedCopy.replace(':path', result.savedCopy) : '');
  }

  window.OrlixDownload = { download: download, told: told };
})();
