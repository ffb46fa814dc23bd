// The action bar of a printed report: print, export to Excel, help, close.
// What it needs from the server (report kind, its query, the download texts)
// is on #report-data as attributes.
(function () {
  'use strict';

  var data = document.getElementById('report-data').dataset;
  var EXCEL_TEXT = { downloading: data.downloading, downloaded: data.downloaded, savedCopy: data.savedCopy,
    failed: data.failed };

  // Inside the main page's viewer window: back to the report form; opened by
  // another page: close; otherwise back to the ledger.
  function fecharRelatorio() {
    if (window.parent && window.parent !== window) {
      try {
        if (typeof window.parent.fecharRelatorioViewModal === 'function') {
          window.parent.fecharRelatorioViewModal();
        } else {
          var view = window.parent.document.getElementById('relatorio-view-modal');
          if (view) {
            view.style.display = 'none';
            var form = window.parent.document.getElementById('relatorio-modal');
            if (form) form.style.display = 'flex';
          }
        }
      } catch (e) { /* another origin: nothing to close */ }
      return;
    }
    if (window.opener && !window.opener.closed) { window.close(); return; }
    window.location.href = '/fluxo';
  }

  function exportarExcel() {
    var btn = document.querySelector('.btn-excel');
    var note = document.getElementById('excel-note');
    if (btn) btn.disabled = true;
    note.className = 'excel-note';
    note.textContent = EXCEL_TEXT.downloading;
    var url = '/relatorio_financeiro?' + data.query + '&exportar_excel=1';
    window.OrlixDownload.download(url).then(function (result) {
      note.className = 'excel-note done';
      note.textContent = window.OrlixDownload.told(result, EXCEL_TEXT);
    }).catch(function () {
      note.className = 'excel-note failed';
      note.textContent = EXCEL_TEXT.failed;
    }).then(function () { if (btn) btn.disabled = false; });
  }

  function abrirAjuda() {
    try {
      if (window.parent && typeof window.parent.abrirAjudaRelatorio === 'function') {
        window.parent.abrirAjudaRelatorio(data.kind);
      }
    } catch (e) { /* another origin: no help window to open */ }
  }

  document.querySelector('.btn-print').addEventListener('click', function () { window.print(); });
  document.querySelector('.btn-excel').addEventListener('click', exportarExcel);
  document.querySelector('.btn-help').addEventListener('click', abrirAjuda);
  document.querySelector('.btn-close').addEventListener('click', fecharRelatorio);
})();
