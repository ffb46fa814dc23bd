(function () {
  'use strict';

  // ----------------------------------------------------------- page data --
  // What the server knows when it renders the page (language, rights,
  // windows to reopen, texts), handed over as JSON in #ledger-data.
  var PAGE = JSON.parse(document.getElementById('ledger-data').textContent);
  var LANG = PAGE.lang;
  var IS_ADMIN = PAGE.isAdmin;
  var OUTCOME_PARAMS = PAGE.outcomeParams;
  var OPEN_AT_LOAD = PAGE.openAtLoad;
  var TXT = PAGE.txt;
  var SAVED_ENTRY = PAGE.savedEntry;

  // ------------------------------------------------------------- helpers --
  function byId(id) { return document.getElementById(id); }
  function pad(n) { return (n < 10 ? '0' : '') + n; }
  function isoDate(d) { return d.getFullYear() + '-' + pad(d.getMonth() + 1) + '-' + pad(d.getDate()); }
  function today() { return isoDate(new Date()); }
  function monthStart() { var d = new Date(); return isoDate(new Date(d.getFullYear(), d.getMonth(), 1)); }
  function monthEnd() { var d = new Date(); return isoDate(new Date(d.getFullYear(), d.getMonth() + 1, 0)); }

  // A YYYY-MM-DD date as the user's language writes it.
  function showDate(iso) {
    if (!iso || iso.length < 10) return iso || '';
    var y = iso.slice(0, 4), m = iso.slice(5, 7), d = iso.slice(8, 10);
    return LANG === 'en' ? m + '/' + d + '/' + y : d + '/' + m + '/' + y;
  }

  // The address the page's forms return to: this page with its filters, but
  // without the one-time outcome messages, so they are shown once.
  function returnAddress() {
    // Pieces are dropped as written, so the rest of the address keeps its
    // own spelling (caixa[] stays caixa[]).
    var kept = window.location.search.replace(/^\?/, '').split('&').filter(function (piece) {
      if (!piece) return false;
      var name = piece.split('=')[0];
      try { name = decodeURIComponent(name.replace(/\+/g, ' ')); } catch (e) { /* keep as written */ }
      return OUTCOME_PARAMS.indexOf(name) < 0;
    });
    return window.location.pathname + (kept.length ? '?' + kept.join('&') : '');
  }
  function setRedirect(form) {
    form.querySelectorAll('.js-redirect').forEach(function (input) { input.value = returnAddress(); });
  }

  // ------------------------------------------------------------- windows --
  // A window is shown by the class "open". Hosted pages may also hide or show
  // some of them through style.display; both are honoured.
  function isOpen(el) { return !!el && window.getComputedStyle(el).display !== 'none'; }
  function openWindow(id) {
    var el = byId(id);
    if (!el) return null;
    el.style.display = '';
    el.classList.add('open');
    return el;
  }
  function closeWindow(id) {
    var el = byId(id);
    if (!el) return;
    if (id === 'movimento-modal' && editorHalfFilled() && !window.confirm(TXT.discardEditor)) return;
    el.classList.remove('open');
    el.style.display = '';
    if (dataChangedIn[id]) {
      dataChangedIn[id] = false;
      refreshLedger();
    }
  }
  // Windows whose work can change the ledger (cleanup and demonstration
  // data, backup/restore/repair, import): closing one after it changed
  // something refreshes the grid and every list of boxes, chart lines and
  // users (refreshLedger), so no stale grid, totals or pickers remain.
  var dataChangedIn = {};
  function markChanged(id) { dataChangedIn[id] = true; }
  [['limpeza-modal', 'limpeza-frame'], ['backup-modal', 'backup-frame'], ['recorrencias-modal', 'recorrencias-frame']]
    .forEach(function (pair) {
      var frame = byId(pair[1]);
      if (!frame) return;
      // The hosted pages change data only through a form post, which loads
      // the frame again; the first load is the page itself.
      frame.addEventListener('load', function () {
        var src = frame.getAttribute('src');
        if (!src || src === 'about:blank') return;
        frame.loads = (frame.loads || 0) + 1;
        if (frame.loads > 1) markChanged(pair[0]);
      });
    });
  document.addEventListener('click', function (e) {
    var closer = e.target.closest('[data-close]');
    if (closer) closeWindow(closer.getAttribute('data-close'));
  });
  // The status and help windows also close on a click on the dimmed background.
  ['status-modal', 'modal-ajuda-relatorio'].forEach(function (id) {
    var el = byId(id);
    if (el) el.addEventListener('click', function (e) { if (e.target === el) closeWindow(id); });
  });

  // --------------------------------------------------------- header menus --
  // menu.js opens and closes the dropdowns; the windows the entries (and the
  // initial-password banner) name are opened here.
  var menuActions = {
    planos: function () { openWindow('planos-modal'); },
    contas: function () { openWindow('contas-modal'); },
    recorrencias: function () {
      abrirFrame('recorrencias-modal', 'recorrencias-frame', '/recorrencias?set_lang=' + LANG);
    },
    usuarios: function () { openWindow('usuarios-modal'); },
    senha: function () { openWindow('senha-modal'); },
    'import': function () { window.abrirModalImportacao(); },
    backup: function (el) { abrirModalBackup(el.getAttribute('data-tab')); },
    limpeza: function () { abrirFrame('limpeza-modal', 'limpeza-frame', '/limpar_base?modal=1&set_lang=' + LANG); },
    conciliacao: function () {
      abrirFrame('conciliacao-modal', 'conciliacao-frame', '/conciliacao?modal=1&set_lang=' + LANG);
    },
    relatorio: function () { openWindow('relatorio-modal'); },
    'relatorio-generico': abrirRelatorioGenerico,
    dashboard: function () { openWindow('dashboard-modal'); },
    sobre: function () { openWindow('sobre-modal'); }
  };
  window.OrlixActions.register(menuActions);
  function openMenuWindowAtLoad() {
    var query = new URLSearchParams(window.location.search);
    var action = query.get('menu');
    if (!action || !Object.prototype.hasOwnProperty.call(menuActions, action)) return;
    var selector = '.menu-bar [data-action="' + action + '"]';
    if (query.get('menu_tab')) selector += '[data-tab="' + query.get('menu_tab') + '"]';
    var entry = null;
    try { entry = document.querySelector(selector); } catch (e) { /* a malformed address opens nothing */ }
    // Only what this user's menu offers opens.
    if (entry) menuActions[action](entry);
  }

  document.addEventListener('fullscreenchange', function () {
    var btn = byId('btn-fullscreen');
    btn.title = document.fullscreenElement ? TXT.fullscreenExit : TXT.fullscreen;
    btn.querySelector('i').className = document.fullscreenElement ? 'fa-solid fa-compress' : 'fa-solid fa-expand';
  });
  byId('btn-fullscreen').addEventListener('click', function () {
    if (!document.fullscreenElement) {
      document.documentElement.requestFullscreen().catch(function (err) {
        console.error('Could not enter full screen: ' + (err && err.message ? err.message : err));
      });
    } else {
      document.exitFullscreen();
    }
  });

  // ------------------------------------------------------- filter panel --
  var filterForm = byId('filter-form');
  var shortcutNames = ['atalho_hoje', 'atalho_semana', 'atalho_mes', 'cadastrado_hoje'];
  function dateInput(name) { return filterForm.elements[name]; }
  function fillRange(prefix, from, to) {
    dateInput(prefix + '_ini').value = from;
    dateInput(prefix + '_fim').value = to;
  }
  // Monday to Sunday of the current week; on a Sunday, the week that ends that day.
  function weekRange() {
    var d = new Date();
    var monday = new Date(d.getFullYear(), d.getMonth(), d.getDate() - (d.getDay() + 6) % 7);
    var sunday = new Date(monday.getFullYear(), monday.getMonth(), monday.getDate() + 6);
    return [isoDate(monday), isoDate(sunday)];
  }
  filterForm.querySelectorAll('.js-shortcut').forEach(function (box) {
    box.addEventListener('change', function () {
      if (!box.checked) return;
      shortcutNames.forEach(function (n) { if (n !== box.name) filterForm.elements[n].checked = false; });
      filterForm.querySelectorAll('.js-date').forEach(function (input) { input.value = ''; });
      if (box.name === 'atalho_hoje') fillRange('periodo_mov', today(), today());
      else if (box.name === 'atalho_semana') { var w = weekRange(); fillRange('periodo_mov', w[0], w[1]); }
      else if (box.name === 'atalho_mes') fillRange('periodo_mov', monthStart(), monthEnd());
      else fillRange('periodo_cad', today(), today());
    });
  });
  var mostrar = byId('mostrar_excluidos'), somente = byId('somente_excluidos');
  mostrar.addEventListener('change', function () { if (mostrar.checked) somente.checked = false; });
  somente.addEventListener('change', function () { if (somente.checked) mostrar.checked = false; });

  // -------------------------------------------------------------- sorting --
  function parseSort(text) {
    var list = [];
    (text || '').split(',').forEach(function (item) {
      var cut = item.lastIndexOf('_');
      if (cut <= 0) return;
      var dir = item.slice(cut + 1);
      if (dir !== 'ASC' && dir !== 'DESC') return;
      list.push({ col: item.slice(0, cut), dir: dir });
    });
    return list;
  }
  var sortList = parseSort(byId('sort_cols').value);

  function showSortIndicators() {
    document.querySelectorAll('#grid th[data-sort]').forEach(function (th) {
      var old = th.querySelector('.sort-indicator');
      if (old) old.remove();
      var pos = -1;
      sortList.forEach(function (s, i) { if (s.col === th.getAttribute('data-sort')) pos = i; });
      if (pos < 0) return;
      var span = document.createElement('span');
      span.className = 'sort-indicator';
      span.textContent = sortList[pos].dir === 'ASC' ? '▲' : '▼';
      if (sortList.length > 1) {
        var sup = document.createElement('sup');
        sup.textContent = String(pos + 1);
        span.appendChild(sup);
      }
      th.appendChild(span);
    });
  }

  function sortBy(col, multi) {
    var pos = -1;
    sortList.forEach(function (s, i) { if (s.col === col) pos = i; });
    if (multi) {
      if (pos < 0) sortList.push({ col: col, dir: 'ASC' });
      else if (sortList[pos].dir === 'ASC') sortList[pos].dir = 'DESC';
      else sortList.splice(pos, 1);
    } else if (sortList.length === 1 && pos === 0) {
      if (sortList[0].dir === 'ASC') sortList[0].dir = 'DESC';
      else sortList = [];
    } else {
      sortList = [{ col: col, dir: 'ASC' }];
    }
    byId('sort_cols').value = sortList.map(function (s) { return s.col + '_' + s.dir; }).join(',');
    byId('pagina').value = '1';
    showLedger(filterAddress());
  }
  // Delegated from the grid's container, which the import refresh keeps.
  byId('grid-container').addEventListener('click', function (e) {
    var th = e.target.closest('#grid th[data-sort]');
    if (th) sortBy(th.getAttribute('data-sort'), e.shiftKey || e.ctrlKey || e.metaKey);
  });
  showSortIndicators();

  // ----------------------------------------------------- rows and selection --
  function dataRows() { return Array.prototype.slice.call(document.querySelectorAll('#grid-body tr.row-mov')); }
  // Its own colour: deleted rows red, rows of a coloured chart line that colour.
  function paintRow(tr) {
    var bg = tr.getAttribute('data-bg');
    if (tr.getAttribute('data-excluido') === '1') tr.style.backgroundColor = '#fee2e2';
    else tr.style.backgroundColor = bg || '';
  }
  function selectRow(tr) {
    dataRows().forEach(function (r) {
      if (r !== tr && r.classList.contains('selected')) { r.classList.remove('selected'); paintRow(r); }
    });
    tr.classList.add('selected');
    tr.style.backgroundColor = '#dbeafe';
  }
  function selectedRow() {
    var tr = document.querySelector('#grid-body tr.row-mov.selected');
    if (tr) return tr;
    var first = dataRows()[0];
    if (first) selectRow(first);
    return first || null;
  }
  function rowData(tr) {
    var d = tr.dataset;
    return {
      codigo: d.codigofluxo, codigocontas: d.codigocontas, codigoplanodecontas: d.codigoplanodecontas,
      caixanome: d.caixanome, plano: d.plano, datamovimento: d.datamovimento, dataocorrencia: d.dataocorrencia,
      numerodocumento: d.numerodocumento, historico: d.historico,
      valorentrada: parseFloat(d.valorentrada) || 0, valorsaida: parseFloat(d.valorsaida) || 0,
      valorTxt: d.valorTxt || '', baixado: d.baixado, excluido: d.excluido === '1'
    };
  }

  var gridBody = byId('grid-container');
  gridBody.addEventListener('click', function (e) {
    var tr = e.target.closest('#grid-body tr.row-mov');
    if (!tr) return;
    var status = e.target.closest('td.col-status');
    if (status) {
      if (e.target.closest('.js-restore')) openRestoreWindow(rowData(tr), null);
      else if (e.target.closest('.js-status')) openStatusWindow(rowData(tr));
      return;  // the status cell does not select the row
    }
    selectRow(tr);
  });
  gridBody.addEventListener('dblclick', function (e) {
    var tr = e.target.closest('#grid-body tr.row-mov');
    if (!tr || e.target.closest('td.col-status')) return;
    selectRow(tr);
    var row = rowData(tr);
    if (row.excluido) openRestoreWindow(row, TXT.deletedEdit);
    else openEditor('edit', row);
  });

  // -------------------------------------------------------- entry editor --
  var movForm = byId('movimento-form');
  var editorRow = null;
  // What the editor held when it opened, to tell whether closing loses typing.
  var editorOpened = '';
  function editorState() {
    var f = movForm.elements;
    return ['codigocontas', 'codigoplanodecontas', 'numerodocumento', 'historico', 'valorentrada', 'valorsaida']
      .map(function (n) { return f[n].value; })
      .concat([f.datamovimento.dateText ? f.datamovimento.dateText.value : f.datamovimento.value,
        f.dataocorrencia.dateText ? f.dataocorrencia.dateText.value : f.dataocorrencia.value, f.confirmacao.checked])
      .join('\u0001');
  }
  function editorHalfFilled() { return isOpen(byId('movimento-modal')) && editorState() !== editorOpened; }
  function moneyField(v) { return v > 0 ? window.OrlixMoney.format(v, LANG) : ''; }
  function openEditor(mode, row) {
    movForm.reset();
    showEditorErrors([], null);
    editorRow = mode === 'edit' ? row : null;
    var f = movForm.elements;
    f.codigofluxo.value = '';
    f.datamovimento.value = today();
    f.dataocorrencia.value = today();
    if (row) {
      if (mode === 'edit') f.codigofluxo.value = row.codigo;
      f.codigocontas.value = row.codigocontas;
      f.codigoplanodecontas.value = row.codigoplanodecontas === '0' ? '' : row.codigoplanodecontas;
      f.datamovimento.value = row.datamovimento || today();
      f.dataocorrencia.value = row.dataocorrencia || today();
      f.numerodocumento.value = row.numerodocumento;
      f.historico.value = row.historico;
      f.valorentrada.value = moneyField(row.valorentrada);
      f.valorsaida.value = moneyField(row.valorsaida);
      f.confirmacao.checked = row.baixado === '1';
    }
    // Lines not shown for new entries stay available to an entry that uses one.
    f.codigoplanodecontas.querySelectorAll('option[data-hidden]').forEach(function (o) {
      o.hidden = o.value !== f.codigoplanodecontas.value;
    });
    byId('mov-title').textContent = mode === 'edit' ? TXT.titleEdit : mode === 'copy' ? TXT.titleNew + ' ' + TXT.copySuffix : TXT.titleNew;
    byId('mov-btn-save').classList.toggle('hidden', mode === 'copy');
    byId('mov-btn-save-copy').classList.toggle('hidden', mode !== 'copy');
    byId('mov-btn-delete').classList.toggle('hidden', mode !== 'edit');
    // Installments make new entries: an entry being edited is not split.
    byId('mov-btn-installments').classList.toggle('hidden', mode === 'edit');
    showInstallments(false);
    openWindow('movimento-modal');
    editorOpened = editorState();
    f.codigocontas.focus();
  }
  // The same rules as the server's (fluxo_rules.cpp), told in the page's
  // language before anything is sent.
  var movErrors = byId('mov-errors');
  function showEditorErrors(keys, field) {
    movErrors.textContent = '';
    keys.forEach(function (k) {
      var line = document.createElement('span');
      line.textContent = TXT.errors[k] || k;
      movErrors.appendChild(line);
    });
    movErrors.classList.toggle('hidden', keys.length === 0);
    if (field) field.focus();
  }
  function editorProblems() {
    var f = movForm.elements, problems = [], first = null;
    function refuse(key, field) { if (problems.indexOf(key) < 0) problems.push(key); first = first || field; }
    if (!f.codigocontas.value) refuse('entry_box_required', f.codigocontas);
    var amounts = [f.valorentrada, f.valorsaida].map(function (field) {
      var got = window.OrlixMoney.parse(field.value, LANG);
      if (got.error) refuse(got.error, field);
      return got.value || 0;
    });
    if (problems.indexOf('money_invalid') < 0 && problems.indexOf('money_too_large') < 0 &&
        (amounts[0] > 0) === (amounts[1] > 0)) refuse('entry_one_value', f.valorentrada);
    if (!f.historico.value.trim()) refuse('entry_history_required', f.historico);
    ['datamovimento', 'dataocorrencia'].forEach(function (name) {
      var field = f[name];
      var iso = window.OrlixDates.parse(field.dateText ? field.dateText.value : field.value, LANG);
      if (iso === null || (name === 'datamovimento' && !iso)) refuse('entry_date_invalid', field.dateText || field);
      else if (field.commitTyped) field.commitTyped();
    });
    return { keys: problems, field: first };
  }
  movForm.querySelectorAll('input.js-money').forEach(function (field) {
    field.placeholder = window.OrlixMoney.format(0, LANG);
    field.addEventListener('blur', function () {
      var got = window.OrlixMoney.parse(field.value, LANG);
      if (got.error) showEditorErrors([got.error], null);
      else if (field.value.trim()) { field.value = got.value > 0 ? window.OrlixMoney.format(got.value, LANG) : ''; }
    });
  });
  movForm.addEventListener('submit', function (e) {
    var found = editorProblems();
    if (found.keys.length) {
      e.preventDefault();
      e.stopImmediatePropagation();
      showEditorErrors(found.keys, found.field);
      return;
    }
    setRedirect(movForm);
  }, true);
  // Cash-box and chart saves return to the ledger as the user left it. They
  // are sent in the background: a refusal is told in the window, which keeps
  // what was typed; a save loads the page with the window open, as before.
  [['contas-form', 'contas_msg', 'account_save_failed'], ['planos-form', 'planos_msg', 'plan_save_failed']]
    .forEach(function (c) {
      var form = byId(c[0]);
      form.addEventListener('submit', function (e) {
        setRedirect(form);
        if (e.defaultPrevented) return;
        e.preventDefault();
        var body = new URLSearchParams(new FormData(form, e.submitter));
        fetch(form.action, { method: 'POST', body: body, credentials: 'same-origin', cache: 'no-store' })
          .then(function (res) {
            var code = new URL(res.url).searchParams.get(c[1]) || '';
            if (res.ok && !code) { window.location.assign(res.url); return; }
            showWindowMessage(form, TXT.windowMessages[code] || TXT.windowMessages[c[2]]);
          })
          // Whether the save was made is unknown: show what is stored.
          .catch(function () { window.location.assign(form.elements.redirect.value || '/'); });
      });
    });
  function showWindowMessage(form, text) {
    var body = form.closest('.modal-body');
    var box = body.querySelector('.window-message');
    if (!box) {
      box = document.createElement('div');
      body.insertBefore(box, body.firstChild);
    }
    box.className = 'message window-message error';
    box.textContent = text;
  }
  // ------------------------------------------------------- installments --
  // The server splits and dates the installments (one rule for preview and
  // save); the page only shows what it answers.
  var instPanel = byId('mov-installments');
  function showInstallments(on) {
    instPanel.disabled = !on;
    instPanel.classList.toggle('hidden', !on);
    byId('mov-installments-preview').classList.add('hidden');
  }
  byId('mov-intervalo')
      .addEventListener(
          'change', function() { byId('mov-intervalo-dias-group').classList.toggle('hidden', this.value !== 'dias'); });
  byId('mov-btn-installments').addEventListener('click', function() {
      showInstallments(instPanel.disabled);
      if (!instPanel.disabled) byId('mov-parcelas').focus();
  });
  function showPreview(parts) {
    var box = byId('mov-installments-preview'), body = box.querySelector('tbody'), total = 0;
    body.textContent = '';
    parts.forEach(function(p, i) {
        var tr = document.createElement('tr');
        [String(i + 1), showDate(p.data), showDate(p.vencimento), p.documento, window.OrlixMoney.format(p.valor, LANG)]
            .forEach(function(text, col) {
                var td = document.createElement('td');
                td.textContent = text;
                if (col === 4) td.className = 'num';
                tr.appendChild(td);
            });
        body.appendChild(tr);
        total = Math.round(total * 100 + p.valor * 100) / 100;
    });
    box.querySelector('tfoot td.num').textContent = window.OrlixMoney.format(total, LANG);
    box.classList.remove('hidden');
  }
  byId('mov-btn-preview').addEventListener('click', function() {
      var found = editorProblems();
      if (found.keys.length) {
          showEditorErrors(found.keys, found.field);
          return;
      }
      showEditorErrors([], null);
      var body = new URLSearchParams(new FormData(movForm));
      body.set('previa', '1');
      fetch('/fluxo/parcelar', {method: 'POST', body: body, credentials: 'same-origin', cache: 'no-store'})
          .then(function(res) { return res.json(); })
          .then(function(got) {
              if (got.parcelas)
                  showPreview(got.parcelas);
              else
                  showEditorErrors([got.erro], byId('mov-parcelas'));
          })
          .catch(function() { showEditorErrors(['entry_save_failed'], null); });
  });

  byId('mov-btn-new').addEventListener('click', function () { openEditor('new', null); });
  byId('mov-btn-delete').addEventListener('click', function () { if (editorRow) openEntryDelete(editorRow); });

  byId('btn-add').addEventListener('click', function () { openEditor('new', null); });
  // Export writes what the grid shows: the same filter and order.
  byId('btn-export').addEventListener('click', function () {
    var here = new URL(returnAddress(), window.location.href);
    here.searchParams.delete('pagina');
    byId('btn-export').href = '/api/export/csv' + here.search;
  });
  byId('btn-edit').addEventListener('click', function () {
    var tr = selectedRow();
    if (!tr) return;
    var row = rowData(tr);
    if (row.excluido) openRestoreWindow(row, TXT.deletedEdit);
    else openEditor('edit', row);
  });
  byId('btn-copy').addEventListener('click', function () {
    var tr = selectedRow();
    if (tr) openEditor('copy', rowData(tr));
  });
  byId('btn-delete').addEventListener('click', function () {
    var tr = selectedRow();
    if (!tr) return;
    var row = rowData(tr);
    if (row.excluido) openRestoreWindow(row, TXT.deletedDel);
    else openEntryDelete(row);
  });

  // ------------------------------------------------ confirmation windows --
  function detailRow(container, label, value, valueClass) {
    var row = document.createElement('div');
    row.className = 'detail-row';
    var l = document.createElement('span');
    l.className = 'detail-label';
    l.textContent = label;
    var v = document.createElement('span');
    v.className = 'detail-value' + (valueClass ? ' ' + valueClass : '');
    if (value instanceof Node) v.appendChild(value); else v.textContent = value;
    row.appendChild(l);
    row.appendChild(v);
    container.appendChild(row);
  }
  function entryValue(row) { return row.valorentrada > 0 ? row.valorentrada : row.valorsaida; }

  // The one delete window: route, hidden fields, title, message and details
  // are set by whoever opens it.
  function openDeleteWindow(opts) {
    var form = byId('excluir-form');
    form.reset();
    form.action = opts.action;
    ['id', 'codigocontas', 'codigo', 'excluir_conta', 'excluir_usuario', 'excluir_plano'].forEach(function (n) {
      form.elements[n].value = opts.fields[n] || '';
    });
    setRedirect(form);
    byId('excluir-title').textContent = opts.title || TXT.deleteTitle;
    var msg = byId('excluir-message');
    msg.textContent = opts.message;
    if (opts.strong !== undefined) {
      msg.appendChild(document.createTextNode(' '));
      var b = document.createElement('strong');
      b.textContent = opts.strong;
      msg.appendChild(b);
      msg.appendChild(document.createTextNode('?'));
    }
    var details = byId('excluir-details');
    details.textContent = '';
    opts.details(details);
    openWindow('excluir-modal');
  }
  function openEntryDelete(row) {
    openDeleteWindow({
      action: '/fluxo/excluir',
      fields: { id: row.codigo },
      message: TXT.deleteMsg,
      strong: row.numerodocumento || TXT.noDocument,
      details: function (box) {
        var value = entryValue(row);
        var line = showDate(row.datamovimento) + (value > 0 ? ' | ' + TXT.value + ' ' + row.valorTxt : '');
        detailRow(box, TXT.movementDate, line);
        if (row.historico) detailRow(box, TXT.history, row.historico);
      }
    });
  }

  function openRestoreWindow(row, message) {
    var form = byId('restaurar-form');
    form.elements.id.value = row.codigo;
    setRedirect(form);
    byId('restaurar-message').textContent = message || TXT.restoreMsg;
    var box = byId('restaurar-details');
    box.textContent = '';
    detailRow(box, TXT.docNumber, row.numerodocumento || '-');
    var value = entryValue(row);
    detailRow(box, TXT.movementDate, showDate(row.datamovimento) + (value > 0 ? ' | ' + TXT.value + ' ' + row.valorTxt : ''));
    if (row.historico) detailRow(box, TXT.history, row.historico);
    openWindow('restaurar-modal');
  }

  function badge(cleared) {
    var span = document.createElement('span');
    span.className = 'status-badge ' + (cleared ? 'badge-cleared' : 'badge-open');
    span.textContent = cleared ? TXT.cleared : TXT.open;
    return span;
  }
  function openStatusWindow(row) {
    var confirmed = row.baixado === '1';
    var form = byId('status-form');
    form.elements.id.value = row.codigo;
    form.elements.acao.value = confirmed ? 'estornar' : 'baixar';
    setRedirect(form);
    byId('status-title').textContent = (confirmed ? TXT.reverseTitle : TXT.settleTitle) + ' #' + row.codigo;
    byId('status-message').textContent = confirmed ? TXT.reverseMsg : TXT.settleMsg;
    var submit = byId('status-submit');
    submit.textContent = confirmed ? TXT.reverseBtn : TXT.settleBtn;
    submit.className = 'btn ' + (confirmed ? 'btn-reverse' : 'btn-settle');

    var box = byId('status-details');
    box.textContent = '';
    detailRow(box, TXT.docNumber, row.numerodocumento || '-');
    // Amounts as the page writes money in the user's language (formatMoeda).
    if (row.valorentrada > 0) detailRow(box, TXT.value, '+ ' + row.valorTxt, 'value-in');
    else if (row.valorsaida > 0) detailRow(box, TXT.value, '- ' + row.valorTxt, 'value-out');
    else detailRow(box, TXT.value, TXT.zeroMoney, 'value-zero');
    detailRow(box, TXT.movementDate, showDate(row.datamovimento));
    detailRow(box, TXT.dueDate, showDate(row.dataocorrencia));
    detailRow(box, TXT.cashBox, row.caixanome);
    detailRow(box, TXT.account, row.plano || '-');
    if (row.historico) detailRow(box, TXT.history, row.historico);
    var change = document.createElement('span');
    change.appendChild(badge(confirmed));
    var arrow = document.createElement('span');
    arrow.className = 'status-arrow';
    arrow.textContent = '→';
    change.appendChild(arrow);
    change.appendChild(badge(!confirmed));
    detailRow(box, '', change);
    openWindow('status-modal');
  }

  // ------------------------------------------------------ further pages --
  var loadingPage = false;
  function pagingBar() { return byId('totals-bar'); }
  function setPagingTexts(hint, button, hintClass) {
    var h = byId('paging-hint'), b = byId('btn-load-more');
    if (h) { h.textContent = hint; h.className = 'paging-hint' + (hintClass ? ' ' + hintClass : ''); }
    if (b) b.textContent = button;
  }
  function showAllLoaded() {
    var box = byId('totals-paging');
    box.textContent = '';
    var done = document.createElement('span');
    done.className = 'paging-done';
    done.textContent = TXT.allLoaded;
    box.appendChild(done);
  }
  function loadNextPage() {
    var bar = pagingBar();
    if (!bar || loadingPage) return Promise.resolve(false);
    var page = parseInt(bar.getAttribute('data-pagina'), 10) || 1;
    var total = parseInt(bar.getAttribute('data-total-paginas'), 10) || 1;
    if (page >= total) return Promise.resolve(false);
    loadingPage = true;
    var next = page + 1;
    bar.setAttribute('data-pagina', String(next));
    var spinner = byId('paging-spinner');
    if (spinner) spinner.classList.remove('hidden');
    setPagingTexts(TXT.loading, TXT.loading);

    // The rows after the last one shown, continuing from its running
    // balance: any depth costs the server the same.
    var url = new URL(window.location.href);
    url.searchParams.set('pagina', String(next));
    var rows = byId('grid-body').querySelectorAll('tr.row-mov');
    var last = rows[rows.length - 1];
    if (last && last.getAttribute('data-saldo') !== null) {
      url.searchParams.set('depois_de', last.getAttribute('data-codigofluxo'));
      url.searchParams.set('saldo_depois_de', last.getAttribute('data-saldo'));
    }
    return fetchGridPart(partOf(url.pathname + url.search))
      .then(function (got) {
        var doc = new DOMParser().parseFromString(got.html, 'text/html');
        var body = byId('grid-body');
        doc.querySelectorAll('#grid-body tr.row-mov').forEach(function (tr) {
          var row = document.importNode(tr, true);
          body.appendChild(row);
          if (row.getAttribute('data-bg')) row.style.backgroundColor = row.getAttribute('data-bg');
        });
        if (next >= total) showAllLoaded();
        else setPagingTexts(TXT.scrollToLoad, TXT.loadMore);
        return true;
      })
      .catch(function () {
        bar.setAttribute('data-pagina', String(page));
        setPagingTexts(TXT.loadErrorRetry, TXT.tryAgain, 'paging-error');
        return false;
      })
      .then(function (loaded) {
        loadingPage = false;
        var s = byId('paging-spinner');
        if (s) s.classList.add('hidden');
        return loaded;
      });
  }
  // Delegated, so that the grid can be replaced in the background (import).
  document.addEventListener('click', function (e) {
    if (e.target.closest('#btn-load-more')) loadNextPage();
  });
  document.addEventListener('scroll', function (e) {
    var wrap = e.target;
    if (!wrap || wrap.id !== 'grid-wrap') return;
    if (Math.ceil(wrap.scrollTop + wrap.clientHeight) >= wrap.scrollHeight - 150) loadNextPage();
  }, true);

  // ------------------------------------------------------- cash boxes --
  var contaForm = byId('contas-form');
  function clearConta() {
    contaForm.reset();
    contaForm.elements.codigocontas.value = '';
    byId('conta-btn-delete').classList.add('hidden');
  }
  function deleteConta(codigo, descricao) {
    openDeleteWindow({
      action: '/contas/excluir',
      fields: { id: codigo, codigocontas: codigo, excluir_conta: '1' },
      message: TXT.deleteAccount,
      details: function (box) { detailRow(box, TXT.code, codigo); detailRow(box, TXT.description, descricao); }
    });
  }
  byId('contas-table').addEventListener('click', function (e) {
    var tr = e.target.closest('tr[data-codigo]');
    if (!tr) return;
    if (e.target.closest('.js-conta-edit')) {
      contaForm.elements.codigocontas.value = tr.dataset.codigo;
      contaForm.elements.descricao.value = tr.dataset.descricao;
      contaForm.elements.administrador.checked = tr.dataset.administrador === '1';
      byId('conta-btn-delete').classList.remove('hidden');
      contaForm.elements.descricao.focus();
    } else if (e.target.closest('.js-conta-delete')) {
      deleteConta(tr.dataset.codigo, tr.dataset.descricao);
    }
  });
  byId('conta-btn-clear').addEventListener('click', clearConta);
  byId('conta-btn-delete').addEventListener('click', function () {
    var codigo = contaForm.elements.codigocontas.value;
    if (codigo) deleteConta(codigo, contaForm.elements.descricao.value);
  });

  // -------------------------------------------------- chart of accounts --
  var planoForm = byId('planos-form');
  // A type the stock choices lack (a legacy "C", any other code) is offered
  // as it stands while its line is edited, so saving never changes a type
  // the user did not touch.
  function offerTipo(tipo) {
    var select = planoForm.elements.tipo;
    select.querySelectorAll('option[data-extra]').forEach(function (o) { o.remove(); });
    var offered = Array.prototype.some.call(select.options, function (o) { return o.value === tipo; });
    if (!offered) {
      var o = document.createElement('option');
      o.value = tipo;
      o.setAttribute('data-extra', '1');
      o.textContent = /^[cr]$/i.test(tipo) ? TXT.credit + ' (' + tipo + ')' : tipo;
      select.appendChild(o);
    }
    select.value = tipo;
  }
  function clearPlano() {
    planoForm.reset();
    planoForm.elements.codigo.value = '';
    offerTipo('');
    planoForm.elements.corfundo.value = '#ffffff';
    byId('plano-btn-delete').classList.add('hidden');
  }
  function deletePlano(codigo, descricao) {
    openDeleteWindow({
      action: '/planos/excluir',
      fields: { id: codigo, codigo: codigo, excluir_plano: '1' },
      message: TXT.deletePlan,
      details: function (box) { detailRow(box, TXT.code, codigo); detailRow(box, TXT.description, descricao); }
    });
  }
  byId('planos-table').addEventListener('click', function (e) {
    var tr = e.target.closest('tr[data-codigo]');
    if (!tr) return;
    if (e.target.closest('.js-plano-edit')) {
      var d = tr.dataset, f = planoForm.elements;
      f.codigo.value = d.codigo;
      f.descricao.value = d.descricao;
      f.mnemonico.value = d.mnemonico;
      offerTipo(d.tipo || '');
      f.corfundo.value = /^#[0-9a-fA-F]{6}$/.test(d.corfundo) ? d.corfundo : '#ffffff';
      f.administrador.checked = d.administrador === '1';
      f.mostrar.checked = d.mostrar === '1';
      byId('plano-btn-delete').classList.remove('hidden');
      f.descricao.focus();
    } else if (e.target.closest('.js-plano-delete')) {
      deletePlano(tr.dataset.codigo, tr.dataset.descricao);
    }
  });
  byId('plano-btn-clear').addEventListener('click', clearPlano);
  byId('plano-btn-delete').addEventListener('click', function () {
    var codigo = planoForm.elements.codigo.value;
    if (codigo) deletePlano(codigo, planoForm.elements.descricao.value);
  });

  // --------------------------------------------------------------- users --
  var usuarioForm = byId('usuarios-form');
  if (usuarioForm) {
    var OWN_ID = PAGE.ownId;
    var ativoCheck = byId('usuario-ativo-check');
    // The window always sends ativo, "1" or "0", so that unticking it counts.
    var syncAtivo = function () { byId('usuario-ativo').value = ativoCheck.checked ? '1' : '0'; };
    ativoCheck.addEventListener('change', syncAtivo);
    usuarioForm.addEventListener('submit', syncAtivo);
    var editedPerfil = '';
    // "Leave blank to keep" only makes sense for an account that has one.
    var showPasswordHint = function (editing) {
      byId('usuario-senha-hint-edit').classList.toggle('hidden', !editing);
      byId('usuario-senha-hint-new').classList.toggle('hidden', editing);
    };
    var usersMessage = byId('usuarios-message');
    var showUsersMessage = function (code) {
      usersMessage.textContent = TXT.userMessages[code] || TXT.userMessages.user_save_failed;
      usersMessage.className = 'message window-message ' + (code === 'user_saved' ? 'success' : 'error');
    };
    // Sent in the background: on a refusal the window says why and keeps
    // everything that was typed; only a save reloads the page.
    usuarioForm.addEventListener('submit', function (e) {
      e.preventDefault();
      var f = usuarioForm.elements;
      if (f.id.value === String(OWN_ID) && editedPerfil === 'admin' && f.perfil.value !== 'admin' &&
          !window.confirm(TXT.demoteSelf)) return;
      fetch(usuarioForm.action, { method: 'POST', body: new URLSearchParams(new FormData(usuarioForm)), credentials: 'same-origin' })
        .then(function (res) {
          var code = new URL(res.url).searchParams.get('usuarios_msg') || '';
          if (res.ok && code === 'user_saved') { window.location.assign(res.url); return; }
          showUsersMessage(code);
        })
        .catch(function () { showUsersMessage('user_save_failed'); });
    });
    var clearUsuario = function () {
      editedPerfil = '';
      showPasswordHint(false);
      usuarioForm.reset();
      usuarioForm.elements.id.value = '';
      usuarioForm.elements.perfil.value = 'usuario';
      ativoCheck.checked = true;
      syncAtivo();
      byId('usuario-btn-delete').classList.add('hidden');
    };
    var deleteUsuario = function (id, nome, login) {
      openDeleteWindow({
        action: '/usuarios/excluir',
        fields: { id: id, excluir_usuario: '1' },
        message: TXT.deleteUser,
        details: function (box) { detailRow(box, TXT.name, nome); detailRow(box, TXT.username, login); }
      });
    };
    byId('usuarios-table').addEventListener('click', function (e) {
      var tr = e.target.closest('tr[data-id]');
      if (!tr) return;
      var d = tr.dataset;
      if (e.target.closest('.js-usuario-edit')) {
        var f = usuarioForm.elements;
        f.id.value = d.id;
        f.nome.value = d.nome;
        f.usuario.value = d.usuario;
        f.senha.value = '';
        f.perfil.value = d.perfil === 'admin' ? 'admin' : 'usuario';
        editedPerfil = f.perfil.value;
        showPasswordHint(true);
        ativoCheck.checked = d.ativo === '1';
        syncAtivo();
        byId('usuario-btn-delete').classList.toggle('hidden', String(OWN_ID) === d.id);
        f.nome.focus();
      } else if (e.target.closest('.js-usuario-delete')) {
        deleteUsuario(d.id, d.nome, d.usuario);
      }
    });
    byId('usuario-btn-clear').addEventListener('click', clearUsuario);
    byId('usuario-btn-delete').addEventListener('click', function () {
      var f = usuarioForm.elements;
      if (f.id.value && f.id.value !== String(OWN_ID)) deleteUsuario(f.id.value, f.nome.value, f.usuario.value);
    });
  }

  // ---------------------------------------------------- financial reports --
  var relForm = byId('relatorio-form');
  var relOco = byId('rel-filtrar-oco');
  relOco.addEventListener('change', function () {
    byId('rel-oco-ini').disabled = !relOco.checked;
    byId('rel-oco-fim').disabled = !relOco.checked;
  });
  // The Excel button exports the report chosen beside it, downloaded by the
  // browser; the note says where the program kept its own copy.
  function exportReportExcel() {
    if (!window.OrlixDates.commitForm(relForm) || !relForm.rangeOk()) return;
    var note = byId('rel-excel-note'), btn = byId('rel-btn-excel');
    var body = new URLSearchParams(new FormData(relForm));
    body.set('tipo_relatorio', byId('rel-excel-tipo').value);
    body.set('exportar_excel', '1');
    body.delete('abrir_excel');
    btn.disabled = true;
    note.className = 'excel-note';
    note.textContent = TXT.excel.downloading;
    window.OrlixDownload.download(relForm.action, body).then(function (result) {
      note.className = 'excel-note done';
      note.textContent = window.OrlixDownload.told(result, TXT.excel);
    }).catch(function () {
      note.className = 'excel-note failed';
      note.textContent = TXT.excel.failed;
    }).then(function () { btn.disabled = false; });
  }
  byId('rel-btn-excel').addEventListener('click', exportReportExcel);
  function submitReport(tipo) {
    if (!window.OrlixDates.commitForm(relForm) || !relForm.rangeOk()) return;
    relForm.elements.tipo_relatorio.value = tipo;
    byId('rel-excel-tipo').value = tipo;
    relForm.elements.abrir_excel.value = '';
    relForm.target = 'iframe-relatorio-view';
    byId('relatorio-view-title').textContent = TXT.financialList + ' - ' + (TXT.reports[tipo] || tipo);
    closeWindow('relatorio-modal');
    openWindow('relatorio-view-modal');
    relForm.submit();
  }
  relForm.querySelectorAll('.js-report').forEach(function (btn) {
    btn.addEventListener('click', function () { submitReport(btn.getAttribute('data-tipo')); });
  });
  relForm.querySelectorAll('.js-report-help').forEach(function (b) {
    b.addEventListener('click', function (e) {
      e.stopPropagation();
      e.preventDefault();
      window.abrirAjudaRelatorio(b.getAttribute('data-tipo'));
    });
  });
  relForm.addEventListener('submit', function (e) { if (!relForm.elements.tipo_relatorio.value) e.preventDefault(); });
  byId('relatorio-btn-help').addEventListener('click', function () { window.abrirAjudaRelatorio('sintetico'); });

  // Closes the viewer and shows the form again, as the user left it.
  window.fecharRelatorioViewModal = function () {
    byId('iframe-relatorio-view').src = 'about:blank';
    closeWindow('relatorio-view-modal');
    openWindow('relatorio-modal');
  };
  byId('relatorio-view-close').addEventListener('click', window.fecharRelatorioViewModal);

  window.abrirAjudaRelatorio = function (kind) {
    var modal = byId('modal-ajuda-relatorio');
    if (!modal.querySelector('[data-help-panel="' + kind + '"]')) kind = 'sintetico';
    modal.querySelectorAll('[data-help-tab]').forEach(function (t) {
      t.classList.toggle('active', t.getAttribute('data-help-tab') === kind);
    });
    modal.querySelectorAll('[data-help-panel]').forEach(function (p) {
      p.classList.toggle('active', p.getAttribute('data-help-panel') === kind);
    });
    openWindow('modal-ajuda-relatorio');
  };
  byId('modal-ajuda-relatorio').addEventListener('click', function (e) {
    var tab = e.target.closest('[data-help-tab]');
    if (tab) window.abrirAjudaRelatorio(tab.getAttribute('data-help-tab'));
  });

  // ------------------------------------------------------- hosted frames --
  // A frame is loaded once per language: opening its window again only shows
  // the page already there.
  function frameNeedsLoad(frame) {
    var src = frame.getAttribute('src');
    return !src || src === 'about:blank' || frame.getAttribute('data-lang') !== LANG;
  }
  function loadFrame(frame, url) {
    frame.loads = 0;
    frame.setAttribute('data-lang', LANG);
    frame.src = url;
  }
  function abrirFrame(modalId, frameId, url) {
    var frame = byId(frameId);
    if (!frame) return;
    if (frameNeedsLoad(frame)) loadFrame(frame, url);
    openWindow(modalId);
  }
  function abrirRelatorioGenerico() {
    abrirFrame('relatorio-generico-modal', 'relatorio-generico-frame', '/relatorios?modal=1&set_lang=' + LANG);
  }
  function abrirModalBackup(tab) {
    var frame = byId('backup-frame');
    if (!frame) return;
    if (tab !== 'restore' && tab !== 'repair') tab = 'backup';
    byId('backup-title').textContent = TXT.backupTitles[tab];
    var url = '/backup?modal=1&tab=' + tab + '&set_lang=' + LANG;
    var switched = false;
    if (!frameNeedsLoad(frame)) {
      try {
        var win = frame.contentWindow;
        if (win && typeof win.switchTab === 'function') { win.switchTab(tab); switched = true; }
      } catch (ignored) { /* a page we cannot reach: reload it below */ }
    }
    if (!switched) loadFrame(frame, url);
    openWindow('backup-modal');
  }

  // The reconciliation window calls this from its frame after each confirmation or undo.
  window.marcarConciliacaoAlterada = function () { markChanged('conciliacao-modal'); };

  // The cleanup page calls this from inside its frame.
  window.fecharModalLimpezaBase = function () { closeWindow('limpeza-modal'); };

  // ----------------------------------------------------------- dashboard --
  byId('dashboard-form').addEventListener('submit', function (e) {
    e.preventDefault();
    var query = new URLSearchParams(new FormData(e.target)).toString();
    closeWindow('dashboard-modal');
    byId('dashboard-frame').src = '/dashboard?' + query;
    openWindow('dashboard-view-modal');
  });
  // The dashboard page calls this from inside its frame.
  window.fecharDashboardModal = function () {
    closeWindow('dashboard-view-modal');
    byId('dashboard-frame').src = 'about:blank';
  };
  byId('dashboard-view-close').addEventListener('click', window.fecharDashboardModal);

  // -------------------------------------------------------------- import --
  var importModal = byId('import-modal');
  window.abrirModalImportacao = function () {
    if (!importModal) return;
    byId('import-status').textContent = '';
    var submit = byId('import-submit');
    submit.disabled = false;
    submit.textContent = TXT.startImport;
    openWindow('import-modal');
  };
  window.fecharModalImportacao = function () { closeWindow('import-modal'); };
  window.toggleImportSourceMode = function () {
    var upload = byId('import-form').elements.source_mode.value !== 'existing';
    byId('import-file-group').classList.toggle('hidden', !upload);
    byId('import-file').required = upload;
  };

  function importBox(kind, title, text) {
    var status = byId('import-status');
    status.textContent = '';
    var box = document.createElement('div');
    box.className = 'message ' + kind;
    var strong = document.createElement('strong');
    strong.textContent = title;
    box.appendChild(strong);
    var body = document.createElement('span');
    body.textContent = text;
    box.appendChild(body);
    status.appendChild(box);
    return box;
  }
  function spinnerLabel(el, text) {
    el.textContent = '';
    var s = document.createElement('span');
    s.className = 'spinner';
    el.appendChild(s);
    el.appendChild(document.createTextNode(' ' + text));
  }
  // After an import the grid is refreshed in place, without leaving the window.
  function refreshGrid() {
    return fetchGridPart(partOf(returnAddress()))
      .then(function (got) { swapGrid(got.html); })
      .catch(function () {});
  }
  var importCodesConfirmed = false;
  // Entries whose codes name no cash box or chart line: say which, and import
  // only after the user says so.
  function showUnmatchedCodes(codes) {
    var box = importBox('warning', '', TXT.importUnmatched);
    [[TXT.cashBox, codes.caixas], [TXT.account, codes.planos]].forEach(function (pair) {
      if (!pair[1] || !pair[1].length) return;
      var line = document.createElement('span');
      line.textContent = pair[0] + ': ' + pair[1].join(', ');
      box.appendChild(line);
    });
    var go = document.createElement('button');
    go.type = 'button';
    go.className = 'btn btn-sm btn-warning';
    go.id = 'import-codes-confirm';
    go.textContent = TXT.importAnyway;
    go.addEventListener('click', function () { importCodesConfirmed = true; window.executarImportacao(null); });
    box.appendChild(go);
  }
  window.executarImportacao = function (e) {
    if (e) { e.preventDefault(); importCodesConfirmed = false; }
    var form = byId('import-form');
    var upload = form.elements.source_mode.value !== 'existing';
    var file = byId('import-file').files[0];
    if (upload && !file) {
      alert('Por favor, selecione um arquivo .mdb ou .csv para importar.');
      return;
    }
    var data = new FormData();
    if (upload) data.append('file', file);
    data.append('use_existing', upload ? '0' : '1');
    var replacing = byId('import-replace').checked;
    var typed = byId('import-replace-confirm');
    if (replacing && typed.value.trim().toUpperCase() !== typed.getAttribute('data-word').toUpperCase()) {
      importBox('error', '', TXT.importReplaceTypeFirst);
      typed.focus();
      return;
    }
    data.append('replace_all', replacing ? '1' : '0');
    if (importCodesConfirmed) data.append('codes_confirmed', '1');
    var table = byId('import-table');
    data.append('table_name', table ? table.value : 'todas');

    var submit = byId('import-submit');
    submit.disabled = true;
    spinnerLabel(submit, TXT.importProcessing);
    spinnerLabel(importBox('info', '', ''), TXT.importProcessing);

    fetch('/importar_fluxo?ajax=1', {
      method: 'POST', body: data, credentials: 'same-origin', headers: { 'X-Requested-With': 'XMLHttpRequest' }
    }).then(function (res) {
      return res.json().then(function (json) { return { ok: res.ok, json: json }; });
    }).then(function (answer) {
      var json = answer.json || {};
      if (answer.ok && json.success) {
        var box = importBox('success', TXT.importSuccess, json.message || '');
        var counts = document.createElement('span');
        counts.textContent = TXT.importCounts.replace(':read', json.read_count || 0).replace(':written', json.inserted_count || 0);
        box.appendChild(counts);
        var close = document.createElement('button');
        close.type = 'button';
        close.className = 'btn btn-sm btn-success js-import-close';
        close.textContent = TXT.importCloseForm;
        box.appendChild(close);
        submit.disabled = false;
        submit.textContent = TXT.startImport;
        window._importRealizadoComSucesso = true;
        markChanged('import-modal');
        refreshGrid();
      } else if (json.unmatched_codes) {
        showUnmatchedCodes(json.unmatched_codes);
        submit.disabled = false;
        submit.textContent = TXT.startImport;
      } else {
        importBox('error', TXT.importError, json.error || TXT.importFailed);
        submit.disabled = false;
        submit.textContent = TXT.tryAgain;
        // An incomplete import of several tables did write the ones it names.
        if (json.inserted_count > 0) {
          markChanged('import-modal');
          refreshGrid();
        }
      }
    }).catch(function (err) {
      importBox('error', TXT.connectionFailure, err && err.message ? err.message : String(err));
      submit.disabled = false;
      submit.textContent = TXT.tryAgain;
    });
  };
  if (importModal) {
    byId('import-form').addEventListener('submit', window.executarImportacao);
    byId('import-form').querySelectorAll('input[name=source_mode]').forEach(function (r) {
      r.addEventListener('change', window.toggleImportSourceMode);
    });
    byId('import-btn-close').addEventListener('click', window.fecharModalImportacao);
    // Replacing everything is never the default and asks for the typed word,
    // as the cleanup does.
    var replaceBox = byId('import-replace');
    replaceBox.addEventListener('change', function () {
      byId('import-replace-box').classList.toggle('hidden', !replaceBox.checked);
      byId('import-replace-confirm').value = '';
      if (replaceBox.checked) byId('import-replace-confirm').focus();
    });
    importModal.addEventListener('click', function (e) {
      if (e.target.closest('.js-import-close')) window.fecharModalImportacao();
    });
  }

  // --------------------------------------------------------------- Escape --
  // Closes the topmost window: the confirmations, then help and viewer, then
  // the first open one of the others.
  var ESCAPE_ORDER = ['status-modal', 'excluir-modal', 'restaurar-modal', 'modal-ajuda-relatorio',
    'relatorio-view-modal', 'import-modal', 'dashboard-view-modal', 'dashboard-modal', 'relatorio-modal',
    'movimento-modal', 'contas-modal', 'usuarios-modal', 'planos-modal', 'senha-modal', 'sobre-modal',
    'relatorio-generico-modal', 'backup-modal', 'limpeza-modal', 'conciliacao-modal', 'recorrencias-modal'];
  document.addEventListener('keydown', function (e) {
    if (e.key !== 'Escape') return;
    for (var i = 0; i < ESCAPE_ORDER.length; i++) {
      var id = ESCAPE_ORDER[i];
      if (!isOpen(byId(id))) continue;
      if (id === 'dashboard-view-modal') window.fecharDashboardModal();
      else if (id === 'relatorio-view-modal') window.fecharRelatorioViewModal();
      else closeWindow(id);
      e.preventDefault();
      return;
    }
  });

  // ------------------------------------------------------------ at load --
  window.OrlixDates.enhanceAll(document, LANG, TXT.dates);

  // An inverted period (from after to) is refused where it is typed: the
  // ledger's filters, the report form and the dashboard form.
  function rangeProblem(form) {
    var pairs = [['periodo_mov_ini', 'periodo_mov_fim'], ['periodo_cad_ini', 'periodo_cad_fim'],
      ['periodo_oco_ini', 'periodo_oco_fim'], ['periodo_atu_ini', 'periodo_atu_fim'],
      ['mov_ini', 'mov_fim'], ['oco_ini', 'oco_fim'], ['data_ini', 'data_fim']];
    for (var i = 0; i < pairs.length; i++) {
      var from = form.elements[pairs[i][0]], to = form.elements[pairs[i][1]];
      if (from && to && !from.disabled && from.value && to.value && from.value > to.value) return to;
    }
    return null;
  }
  [filterForm, byId('relatorio-form'), byId('dashboard-form')].forEach(function (form) {
    var note = document.createElement('div');
    note.className = 'range-error hidden';
    note.setAttribute('role', 'alert');
    note.textContent = TXT.rangeInverted;
    var place = form.querySelector('.filter-actions') || form.querySelector('.modal-footer');
    if (place) place.insertBefore(note, place.firstChild);
    function check(e) {
      var bad = rangeProblem(form);
      note.classList.toggle('hidden', !bad);
      if (!bad) return true;
      if (e) { e.preventDefault(); e.stopImmediatePropagation(); }
      (bad.dateText || bad).focus();
      return false;
    }
    form.addEventListener('submit', check, true);
    form.rangeOk = function () { return check(null); };
  });

  // An empty grid says why: the filters in use, or an invitation to the first entry.
  function explainEmptyGrid() {
    var cell = byId('grid-empty');
    if (!cell) return;
    var used = [];
    filterForm.querySelectorAll('.filter-group').forEach(function (group) {
      var label = group.querySelector('.filter-label');
      var active = Array.prototype.some.call(group.querySelectorAll('input'), function (i) {
        if (i.type === 'checkbox') return i.checked && !/_not_like$/.test(i.name);
        if (i.type === 'radio') return i.checked && i.value !== 'todos';
        return i.type !== 'hidden' && !i.classList.contains('date-text') && i.value !== '';
      });
      if (active) used.push(label ? label.textContent.trim() : '');
    });
    filterForm.querySelectorAll('.filter-checks input:checked').forEach(function (i) {
      used.push(i.parentElement.textContent.trim());
    });
    used = used.filter(function (t) { return t; });
    if (used.length) {
      byId('empty-filters').textContent = used.join(', ');
      cell.querySelector('.empty-filtered').classList.remove('hidden');
    } else {
      cell.querySelector('.empty-first').classList.remove('hidden');
      byId('btn-first-entry').addEventListener('click', function () { openEditor('new', null); });
    }
  }
  explainEmptyGrid();

  // Keyboard on the grid: arrows move the selection, Enter opens the entry,
  // Delete asks to delete it. Only when no window is open and no field has
  // the focus, so typing elsewhere is never taken.
  function anyWindowOpen() {
    return Array.prototype.some.call(document.querySelectorAll('.modal-backdrop'), function (m) { return isOpen(m); });
  }
  document.addEventListener('keydown', function (e) {
    if (e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey || anyWindowOpen()) return;
    var t = e.target;
    if (t && (t.isContentEditable || /^(INPUT|SELECT|TEXTAREA|BUTTON)$/.test(t.tagName))) return;
    var rows = dataRows();
    if (!rows.length) return;
    var current = document.querySelector('#grid-body tr.row-mov.selected');
    var at = rows.indexOf(current);
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      var next = rows[Math.max(0, Math.min(rows.length - 1, at < 0 ? 0 : at + (e.key === 'ArrowDown' ? 1 : -1)))];
      selectRow(next);
      next.scrollIntoView({ block: 'nearest' });
      if (e.key === 'ArrowDown' && next === rows[rows.length - 1]) loadNextPage();
      e.preventDefault();
    } else if (e.key === 'Enter' && current) {
      byId('btn-edit').click();
      e.preventDefault();
    } else if (e.key === 'Delete' && current) {
      byId('btn-delete').click();
      e.preventDefault();
    }
  });
  document.querySelectorAll('input.js-month-start').forEach(function (i) { if (!i.value) i.value = monthStart(); });
  document.querySelectorAll('input.js-month-end').forEach(function (i) { if (!i.value) i.value = monthEnd(); });
  dataRows().forEach(function (tr) { if (tr.getAttribute('data-bg')) tr.style.backgroundColor = tr.getAttribute('data-bg'); });

  // After a save: the saved row selected, scrolled to and flashed, loading
  // further pages until it shows (it may sort onto a later one).
  function showSavedEntry(code, pagesLeft) {
    var tr = document.querySelector('#grid-body tr.row-mov[data-codigofluxo="' + code + '"]');
    if (tr) {
      selectRow(tr);
      tr.classList.add('row-flash');
      tr.scrollIntoView({ block: 'center' });
      return;
    }
    if (pagesLeft > 0) loadNextPage().then(function (more) { if (more) showSavedEntry(code, pagesLeft - 1); });
  }
  if (SAVED_ENTRY > 0) showSavedEntry(SAVED_ENTRY, 50);
  // A success notice goes by itself; any notice goes on a click.
  function watchNotice() {
    var notice = byId('page-notice');
    if (!notice) return;
    if (notice.classList.contains('success')) setTimeout(function () { notice.remove(); }, 4000);
    notice.addEventListener('click', function () { notice.remove(); });
  }
  watchNotice();

  // ----------------------------------------------------- partial updates --
  // Filters, sorting and the changes of one entry swap only the grid (rows,
  // totals, paging and the outcome notice), which the server cuts from this
  // very page (parte=grade), so both show the same. The address bar follows,
  // so a reload or a copied link shows the same view. When anything goes
  // wrong the full page is loaded instead; a change already sent is never
  // sent again.
  var GRID_PART = 'parte=grade';
  var gridVersion = 0;
  function partOf(address) { return address + (address.indexOf('?') < 0 ? '?' : '&') + GRID_PART; }
  function withoutPart(url) {
    var u = new URL(url, window.location.href);
    var kept = u.search.replace(/^\?/, '').split('&').filter(function (p) { return p && p !== GRID_PART; });
    return u.pathname + (kept.length ? '?' + kept.join('&') : '');
  }
  // Only an answer marked as the grid part is taken for one (an expired
  // session answers with the login page).
  function fetchGridPart(url, init) {
    var options = { credentials: 'same-origin', cache: 'no-store' };
    Object.keys(init || {}).forEach(function (k) { options[k] = init[k]; });
    return fetch(url, options).then(function (res) {
      if (!res.ok || res.headers.get('X-Orlix-Part') !== 'grade') throw res;
      return res.text().then(function (html) { return { html: html, url: res.url }; });
    });
  }
  function swapGrid(html) {
    byId('grid-container').innerHTML = html;
    dataRows().forEach(paintRow);
    showSortIndicators();
    explainEmptyGrid();
    watchNotice();
    gridVersion += 1;
    document.documentElement.setAttribute('data-grid-version', String(gridVersion));
  }
  // The address a native submit of the filter form would open.
  function filterAddress() {
    var query = new URLSearchParams(new FormData(filterForm)).toString();
    return filterForm.getAttribute('action') + (query ? '?' + query : '');
  }
  var latestShow = null;
  function showLedger(address) {
    var mine = latestShow = {};
    return fetchGridPart(partOf(address)).then(function (got) {
      if (latestShow !== mine) return;  // a later filter or sort is on its way
      window.history.replaceState(null, '', address);
      swapGrid(got.html);
    }).catch(function () { window.location.assign(address); });
  }
  // After a window changed data behind the page: the grid and every list
  // marked data-refresh (boxes, chart lines, users) are taken from a fresh
  // copy of this page. When the copy is not the ledger (a restore ended the
  // session), the page itself is loaded.
  function refreshLedger() {
    var address = returnAddress();
    return fetch(address, { credentials: 'same-origin', cache: 'no-store' }).then(function (res) {
      if (!res.ok || res.redirected) throw res;
      return res.text();
    }).then(function (html) {
      var doc = new DOMParser().parseFromString(html, 'text/html');
      var fresh = {};
      doc.querySelectorAll('[data-refresh]').forEach(function (el) { fresh[el.getAttribute('data-refresh')] = el; });
      var lists = Array.prototype.slice.call(document.querySelectorAll('[data-refresh]'));
      var grid = doc.getElementById('grid-container');
      if (!grid || lists.some(function (el) { return !fresh[el.getAttribute('data-refresh')]; })) throw new Error('not the ledger');
      lists.forEach(function (el) { el.innerHTML = fresh[el.getAttribute('data-refresh')].innerHTML; });
      swapGrid(grid.innerHTML);
    }).catch(function () { window.location.assign(address); });
  }

  // Registered last, so the date and period checks have refused already.
  filterForm.addEventListener('submit', function (e) {
    if (e.defaultPrevented) return;
    e.preventDefault();
    showLedger(filterAddress());
  });

  // A change of one entry: posted in the background, answered by the
  // server's usual redirect, which leads to the grid part with the outcome.
  function sendInBackground(form, submitter, done) {
    var back = returnAddress();
    form.querySelectorAll('.js-redirect').forEach(function (input) { input.value = partOf(back); });
    var body = new URLSearchParams(submitter ? new FormData(form, submitter) : new FormData(form));
    var action = submitter && submitter.hasAttribute('formaction') ? submitter.formAction : form.action;
    fetchGridPart(action, {method: 'POST', body: body})
        .then(function(got) {
            var outcome = new URL(got.url).searchParams;
            window.history.replaceState(null, '', back);
            swapGrid(got.html);
            done(outcome.get('fluxo_msg') || '', parseInt(outcome.get('fluxo_saved'), 10) || 0);
        })
        .catch(function(res) { window.location.assign(res && res.url ? withoutPart(res.url) : back); });
  }
  function closeQuietly(id) {
    if (id === 'movimento-modal') editorOpened = editorState();
    closeWindow(id);
  }
  movForm.addEventListener('submit', function (e) {
    if (e.defaultPrevented) return;
    e.preventDefault();
    sendInBackground(movForm, e.submitter, function (code, saved) {
      // A refused save keeps the editor with what was typed; the notice says why.
      if (code !== 'entry_saved') return;
      closeQuietly('movimento-modal');
      if (saved > 0) showSavedEntry(saved, 50);
    });
  });
  [['status-form', 'status-modal'], ['restaurar-form', 'restaurar-modal'], ['excluir-form', 'excluir-modal']]
    .forEach(function (pair) {
      var form = byId(pair[0]);
      form.addEventListener('submit', function (e) {
        // The delete window also serves boxes, chart lines and users, whose
        // windows need the full page.
        if (e.defaultPrevented || form.getAttribute('action') !== form.dataset.entryAction) return;
        e.preventDefault();
        sendInBackground(form, e.submitter, function () { closeQuietly(pair[1]); });
      });
    });

  if (OPEN_AT_LOAD.editor) openEditor('new', null);
  if (OPEN_AT_LOAD.contas) openWindow('contas-modal');
  if (OPEN_AT_LOAD.usuarios) openWindow('usuarios-modal');
  if (OPEN_AT_LOAD.planos) openWindow('planos-modal');
  if (OPEN_AT_LOAD.senha) openWindow('senha-modal');
  if (OPEN_AT_LOAD.importacao) openWindow('import-modal');
  if (OPEN_AT_LOAD.relatorio) openWindow('relatorio-modal');
  if (OPEN_AT_LOAD.dashboard) openWindow('dashboard-modal');
  if (OPEN_AT_LOAD.relGenerico) abrirRelatorioGenerico();
  if (OPEN_AT_LOAD.backupTab) abrirModalBackup(OPEN_AT_LOAD.backupTab);
  // Another page's menu sends its entries here as ?menu=<action>[&menu_tab=<tab>].
  openMenuWindowAtLoad();

  // The outcome messages are shown once: a reload of this address does not
  // bring them back.
  var clean = returnAddress();
  if (clean !== window.location.pathname + window.location.search) window.history.replaceState(null, '', clean);
})();
