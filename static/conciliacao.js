// The bank reconciliation window: upload a statement, review each line next
// to its proposed entry, confirm the choices as one batch, undo a batch, and
// keep the "description contains → chart line" rules.
(function () {
  'use strict';

  var DATA = JSON.parse(document.getElementById('bank-data').textContent);
  var TXT = DATA.txt, LANG = DATA.lang;
  function byId(id) { return document.getElementById(id); }
  function fill(text, params) {
    return text.replace(/:([a-z_]+)/g, function (all, name) {
      return Object.prototype.hasOwnProperty.call(params, name) ? String(params[name]) : all;
    });
  }
  function money(v) { return (v < 0 ? '-' : '') + window.OrlixMoney.format(v, LANG); }
  function day(iso) { return window.OrlixDates.format(iso, LANG); }
  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function option(value, text) { var o = el('option', '', text); o.value = value; return o; }

  var message = byId('bank-message');
  function say(text, kind) {
    message.textContent = text;
    message.className = 'bank-message ' + (kind || 'info');
    message.hidden = !text;
  }
  // Closing the window after a change refreshes the ledger behind it.
  function changedLedger() {
    try {
      if (window.parent && window.parent.marcarConciliacaoAlterada) window.parent.marcarConciliacaoAlterada();
    } catch (ignored) { /* the page on its own, outside the ledger's window */ }
  }
  function post(url, body) {
    return fetch(url, { method: 'POST', body: body, credentials: 'same-origin' })
      .then(function (r) { return r.json(); });
  }
  function box() { return byId('bank-box').value; }

  // --------------------------------------------------------- CSV columns --
  var columns = byId('bank-columns');
  var COLUMN_FIELDS = ['csv_data', 'csv_descricao', 'csv_valor', 'csv_credito', 'csv_debito', 'csv_documento'];
  function askColumns(answer) {
    var rows = answer.amostra || [];
    var head = rows[0] || [];
    byId('csv_separador').value = answer.separador || ';';
    COLUMN_FIELDS.forEach(function (name) {
      var select = byId(name);
      select.innerHTML = '';
      select.appendChild(option('', TXT.colNone));
      head.forEach(function (title, i) {
        select.appendChild(option(String(i), fill(TXT.columnN, { numero: i + 1 }) + (title ? ' - ' + title : '')));
      });
    });
    var sample = byId('bank-sample');
    sample.innerHTML = '';
    rows.forEach(function (row, r) {
      var tr = el('tr');
      row.forEach(function (cell) { tr.appendChild(el(r === 0 ? 'th' : 'td', '', cell)); });
      sample.appendChild(tr);
    });
    columns.hidden = false;
  }
  byId('csv_cabecalho').addEventListener('change', function () {
    byId('csv_cabecalho_valor').value = this.checked ? '1' : '0';
  });
  byId('bank-file').addEventListener('change', function () { columns.hidden = true; });
  byId('bank-box').addEventListener('change', function () {
    columns.hidden = true;
    byId('bank-review').hidden = true;
    loadBatches();
  });

  // -------------------------------------------------------------- review --
  var current = null;  // the last proposal read
  function entryText(code) {
    var e = current.lancamentos[String(code)];
    if (!e) return '#' + code;
    return '#' + code + ' · ' + day(e.data) + ' · ' + e.historico + (e.documento ? ' · ' + e.documento : '') +
      ' · ' + money(e.valor) + ' (' + (e.pendente ? TXT.pending : TXT.settled) + ')';
  }
  function planSelect(chosen) {
    var select = byId('bank-rule-plan').cloneNode(true);
    select.removeAttribute('id');
    select.removeAttribute('name');
    select.className = 'form-control bank-plan';
    select.insertBefore(option('', TXT.choosePlan), select.firstChild);
    select.value = chosen ? String(chosen) : '';
    return select;
  }
  function lineRow(line) {
    var tr = el('tr', 'bank-line');
    tr.setAttribute('data-id', line.id);
    var stmt = el('td', 'bank-stmt');
    stmt.appendChild(el('div', 'bank-stmt-main', day(line.data) + ' · ' + line.descricao));
    stmt.appendChild(el('div', 'bank-amount ' + (line.valor < 0 ? 'neg' : 'pos'), money(line.valor)));
    if (line.documento) stmt.appendChild(el('div', 'bank-doc', line.documento));
    tr.appendChild(stmt);
    var entry = el('td', 'bank-entry'), action = el('td', 'bank-action');
    tr.appendChild(entry);
    tr.appendChild(action);
    if (line.ja_conciliada) {
      tr.classList.add('done');
      entry.appendChild(el('span', 'bank-tag done', TXT.already));
      return tr;
    }
    var choice = el('select', 'form-control bank-choice');
    choice.appendChild(option('', TXT.ignore));
    var candidates = line.sugestao ? [line.sugestao.codigofluxo] : line.empates;
    candidates.forEach(function (code) { choice.appendChild(option('b:' + code, TXT.settle + ' ' + entryText(code))); });
    choice.appendChild(option('c', TXT.create));
    var plan = planSelect(line.plano_sugerido);
    if (line.sugestao) {
      choice.value = 'b:' + line.sugestao.codigofluxo;
      entry.appendChild(el('span', 'bank-match', entryText(line.sugestao.codigofluxo)));
    } else if (line.empates.length) {
      // Equally good entries are listed for the user to pick; none is chosen for them.
      tr.classList.add('tie');
      entry.appendChild(el('span', 'bank-tag tie', TXT.tie));
      line.empates.forEach(function (code) { entry.appendChild(el('div', 'bank-tie-entry', entryText(code))); });
    } else {
      entry.appendChild(el('span', 'bank-tag none', TXT.noMatch));
      if (line.plano_sugerido) choice.value = 'c';
    }
    function showPlan() { plan.hidden = choice.value !== 'c'; }
    choice.addEventListener('change', showPlan);
    showPlan();
    action.appendChild(choice);
    action.appendChild(plan);
    return tr;
  }
  function showProposal(answer) {
    current = answer;
    var body = byId('bank-lines');
    body.innerHTML = '';
    var counts = { linhas: answer.linhas.length, sugeridas: 0, empates: 0, conciliadas: 0 };
    answer.linhas.forEach(function (line) {
      if (line.ja_conciliada) counts.conciliadas++;
      else if (line.sugestao) counts.sugeridas++;
      else if (line.empates.length) counts.empates++;
      body.appendChild(lineRow(line));
    });
    byId('bank-summary').textContent = fill(TXT.summary, counts);
    byId('bank-balance').textContent = answer.saldo_final === null ? '' :
      TXT.closingBalance + ': ' + money(answer.saldo_final);
    byId('bank-review').hidden = false;
  }

  byId('bank-form').addEventListener('submit', function (e) {
    e.preventDefault();
    if (!box()) return say(TXT.chooseBox, 'error');
    if (!byId('bank-file').files.length) return say(TXT.noFile, 'error');
    var form = new FormData(this);
    // The columns go only when the user was asked for them; otherwise the box's remembered ones apply.
    if (columns.hidden) {
      COLUMN_FIELDS.concat(['csv_separador', 'csv_decimal', 'csv_cabecalho']).forEach(function (n) { form.delete(n); });
    }
    say(TXT.reading, 'info');
    byId('bank-review').hidden = true;
    post('/conciliacao/importar', form).then(function (answer) {
      if (answer.precisa_colunas) { say('', ''); return askColumns(answer); }
      if (!answer.success) return say(answer.error, 'error');
      columns.hidden = true;
      say('', '');
      showProposal(answer);
    }).catch(function (err) { say(String(err), 'error'); });
  });

  byId('bank-confirm').addEventListener('click', function () {
    var form = new FormData();
    form.append('codigocontas', box());
    form.append('extrato', current.extrato);
    var chosen = 0, planMissing = false;
    document.querySelectorAll('#bank-lines tr.bank-line').forEach(function (tr) {
      var choice = tr.querySelector('.bank-choice');
      if (!choice || !choice.value) return;
      var id = tr.getAttribute('data-id');
      if (choice.value === 'c') {
        var plan = tr.querySelector('.bank-plan').value;
        if (!plan) { planMissing = true; return; }
        form.append('criar[]', id + ':' + plan);
      } else {
        form.append('baixar[]', id + ':' + choice.value.slice(2));
      }
      chosen++;
    });
    if (planMissing) return say(TXT.planMissing, 'error');
    if (!chosen) return say(TXT.nothingChosen, 'error');
    post('/conciliacao/confirmar', form).then(function (answer) {
      if (!answer.success) return say(answer.error, 'error');
      changedLedger();
      byId('bank-review').hidden = true;
      say(fill(TXT.confirmDone, answer), 'success');
      loadBatches();
    }).catch(function (err) { say(String(err), 'error'); });
  });

  // ------------------------------------------------------------- batches --
  function batchItem(b) {
    var li = el('li', 'bank-batch' + (b.desfeito ? ' undone' : ''));
    li.setAttribute('data-lote', b.lote);
    li.appendChild(el('span', '', fill(TXT.batchLine, {
      lote: b.lote, data: day(b.criado_em) + ' ' + String(b.criado_em).slice(11, 16), usuario: b.usuario,
      baixados: b.baixados, criados: b.criados
    })));
    if (b.desfeito) {
      li.appendChild(el('span', 'bank-tag done', TXT.undone));
      return li;
    }
    var undo = el('button', 'btn btn-sm btn-warning bank-undo', TXT.undo);
    undo.type = 'button';
    undo.addEventListener('click', function () { undoBatch(b.lote); });
    li.appendChild(undo);
    return li;
  }
  function loadBatches() {
    var list = byId('bank-batches');
    if (!box()) { list.innerHTML = ''; return; }
    fetch('/conciliacao/lotes?codigocontas=' + encodeURIComponent(box()), { credentials: 'same-origin' })
      .then(function (r) { return r.json(); })
      .then(function (answer) {
        list.innerHTML = '';
        if (!answer.success) return list.appendChild(el('li', 'bank-empty', answer.error));
        if (!answer.lotes.length) return list.appendChild(el('li', 'bank-empty', TXT.noBatches));
        answer.lotes.forEach(function (b) { list.appendChild(batchItem(b)); });
      });
  }
  function undoBatch(lote) {
    if (!window.confirm(fill(TXT.undoConfirm, { lote: lote }))) return;
    var form = new FormData();
    form.append('lote', lote);
    post('/conciliacao/desfazer', form).then(function (answer) {
      if (!answer.success) return say(answer.error, 'error');
      changedLedger();
      say(fill(TXT.undoDone, { lote: lote }), 'success');
      byId('bank-review').hidden = true;
      loadBatches();
    });
  }

  // --------------------------------------------------------------- rules --
  function planName(code) {
    var o = byId('bank-rule-plan').querySelector('option[value="' + code + '"]');
    return o ? o.textContent : '#' + code;
  }
  function loadRules() {
    fetch('/conciliacao/regras', { credentials: 'same-origin' })
      .then(function (r) { return r.json(); })
      .then(function (answer) {
        var list = byId('bank-rules');
        list.innerHTML = '';
        (answer.regras || []).forEach(function (rule) {
          var li = el('li', 'bank-rule');
          li.appendChild(el('span', '', '"' + rule.texto + '" → ' + planName(rule.codigoplanodecontas)));
          var del = el('button', 'btn btn-sm btn-secondary', TXT.ruleDelete);
          del.type = 'button';
          del.addEventListener('click', function () {
            var form = new FormData();
            form.append('id', rule.id);
            post('/conciliacao/regras/excluir', form).then(loadRules);
          });
          li.appendChild(del);
          list.appendChild(li);
        });
      });
  }
  byId('bank-rule-form').addEventListener('submit', function (e) {
    e.preventDefault();
    post('/conciliacao/regras/salvar', new FormData(this)).then(function (answer) {
      if (!answer.success) return say(answer.error, 'error');
      byId('bank-rule-text').value = '';
      loadRules();
    });
  });

  loadBatches();
  loadRules();
})();
