(function () {
  'use strict';
  // The figures and texts the server rendered with the page (#page-data).
  var PAGE = JSON.parse(document.getElementById('page-data').textContent);
  var LANG = PAGE.lang;
  var despesas = PAGE.despesas;
  var receitas = PAGE.receitas;
  var evolucao = PAGE.evolucao;
  var PERIOD = PAGE.period;
  var LABEL_IN = PAGE.labelIn;
  var LABEL_OUT = PAGE.labelOut;

  // Money written as the cards write it (formatMoeda), so the axis and the
  // tooltips never show another currency or another number format.
  // The currency sign is the one the server writes before a zero.
  var ZERO = PAGE.zero;
  var SIGN = ZERO.slice(0, ZERO.indexOf('0'));
  function fmt(v) {
    var n = Number(v) || 0;
    var fixed = Math.abs(n).toFixed(2);
    if (LANG === 'en') return (n < 0 ? '-' : '') + SIGN + fixed;
    var parts = fixed.split('.');
    var grouped = parts[0].replace(/\B(?=(\d{3})+(?!\d))/g, '.');
    return SIGN + (n < 0 ? '-' : '') + grouped + ',' + parts[1];
  }
  // "2027-01-10" as 01/10 in English, 10/01 otherwise.
  function dayLabel(iso) {
    var m = String(iso).slice(5, 7), d = String(iso).slice(8, 10);
    return LANG === 'en' ? m + '/' + d : d + '/' + m;
  }

  // Leaving: the main page's viewer closes this frame; standing alone, go back to the ledger.
  function leave(e) {
    if (e) e.preventDefault();
    try {
      if (window.parent && window.parent !== window && typeof window.parent.fecharDashboardModal === 'function') {
        window.parent.fecharDashboardModal();
        return;
      }
    } catch (ignored) { /* a parent of another origin: go back instead */ }
    window.location.href = '/';
  }
  document.querySelectorAll('.js-leave').forEach(function (el) { el.addEventListener('click', leave); });
  document.addEventListener('keydown', function (e) { if (e.key === 'Escape') leave(e); });

  if (typeof Chart === 'undefined') return;
  Chart.defaults.font.family = getComputedStyle(document.body).fontFamily;
  Chart.defaults.font.size = 11;

  // A time axis: every day of the period has its place, a day without
  // entries shows zero instead of being skipped.
  function everyDay(from, to, byDay) {
    var days = [];
    var d = new Date(Date.UTC(+from.slice(0, 4), +from.slice(5, 7) - 1, +from.slice(8, 10)));
    var end = new Date(Date.UTC(+to.slice(0, 4), +to.slice(5, 7) - 1, +to.slice(8, 10)));
    for (var n = 0; d <= end && n < 3700; n++, d.setUTCDate(d.getUTCDate() + 1)) {
      var iso = d.toISOString().slice(0, 10);
      days.push(byDay[iso] || { data: iso, entradas: 0, saidas: 0 });
    }
    return days;
  }
  var byDay = {};
  evolucao.forEach(function (d) { byDay[String(d.data).slice(0, 10)] = d; });
  var validPeriod = /^\d{4}-\d{2}-\d{2}/.test(PERIOD[0]) && /^\d{4}-\d{2}-\d{2}/.test(PERIOD[1]);
  var days = evolucao.length && validPeriod ? everyDay(PERIOD[0], PERIOD[1], byDay) : evolucao;
  if (days.length) new Chart(document.getElementById('chart-evolucao'), {
    type: 'line',
    data: {
      labels: days.map(function (d) { return dayLabel(d.data); }),
      datasets: [
        { label: LABEL_IN, data: days.map(function (d) { return d.entradas; }), borderColor: '#10b981',
          backgroundColor: 'rgba(16, 185, 129, 0.1)', borderWidth: 2, tension: 0.3, fill: true },
        { label: LABEL_OUT, data: days.map(function (d) { return d.saidas; }), borderColor: '#ef4444',
          backgroundColor: 'rgba(239, 68, 68, 0.1)', borderWidth: 2, tension: 0.3, fill: true }
      ]
    },
    options: {
      responsive: true, maintainAspectRatio: false,
      interaction: { mode: 'index', intersect: false },
      scales: { y: { beginAtZero: true, ticks: { callback: function (v) { return fmt(v); } } } },
      plugins: { tooltip: { callbacks: { label: function (c) { return ' ' + c.dataset.label + ': ' + fmt(c.parsed.y); } } } }
    }
  });

  function pie(id, type, rows, colors) {
    new Chart(document.getElementById(id), {
      type: type,
      data: {
        labels: rows.map(function (r) { return r.plano; }),
        datasets: [{ data: rows.map(function (r) { return r.total; }), backgroundColor: colors.slice(0, rows.length), borderWidth: 1 }]
      },
      options: {
        responsive: true, maintainAspectRatio: false,
        plugins: {
          legend: { position: 'right' },
          tooltip: { callbacks: { label: function (c) { return ' ' + c.label + ': ' + fmt(c.parsed); } } }
        }
      }
    });
  }
  pie('chart-despesas', 'doughnut', despesas,
      ['#ef4444', '#f97316', '#f59e0b', '#eab308', '#84cc16', '#22c55e', '#10b981', '#14b8a6', '#06b6d4', '#0ea5e9']);
  pie('chart-receitas', 'pie', receitas,
      ['#3b82f6', '#6366f1', '#8b5cf6', '#a855f7', '#d946ef', '#ec4899', '#f43f5e', '#f97316', '#06b6d4', '#14b8a6']);
})();

// The projected balance: the card with the lowest day, the warning naming the
// first negative day, and the chart with its zero line.
(function () {
  'use strict';
  var PAGE = JSON.parse(document.getElementById('page-data').textContent);
  var LANG = PAGE.lang, TXT = PAGE.forecast;
  var ZERO = PAGE.zero, SIGN = ZERO.slice(0, ZERO.indexOf('0'));
  // An amount as typed in a field of the user's language: "1.210,00", "1,210.00".
  function plain(n) {
    var parts = Math.abs(n).toFixed(2).split('.');
    var sep = LANG === 'en' ? [',', '.'] : ['.', ','];
    return parts[0].replace(/\B(?=(\d{3})+(?!\d))/g, sep[0]) + sep[1] + parts[1];
  }
  function money(n) {
    if (LANG === 'en') return (n < 0 ? '-' : '') + SIGN + Math.abs(n).toFixed(2);
    return SIGN + (n < 0 ? '-' : '') + plain(n);
  }
  function date(iso) {
    var y = iso.slice(0, 4), m = iso.slice(5, 7), d = iso.slice(8, 10);
    return LANG === 'en' ? m + '/' + d + '/' + y : d + '/' + m + '/' + y;
  }
  var chart = null;
  var minimums = {}, minimumShown = false;
  var form = document.getElementById('minimo-form');
  // The chosen box's minimum in the field, blank when it has none.
  function showMinimum() {
    if (!form) return;
    var m = minimums[form.elements.codigocontas.value];
    form.elements.minimo.value = m === undefined ? '' : plain(m);
    minimumShown = true;
  }
  function show(f) {
    var low = f.dias.reduce(function (a, d) { return d.saldo < a.saldo ? d : a; }, f.dias[0]);
    var value = document.getElementById('previsao-minimo');
    value.textContent = money(low.saldo);
    document.getElementById('card-previsao').classList.toggle('negative', low.saldo < 0);
    document.getElementById('previsao-minimo-data').textContent = date(low.data);
    var warn = document.getElementById('previsao-negativo');
    // The first day anything is short: the total below zero, or a box below
    // the minimum set for it.
    var alert = f.primeiro_alerta;
    var text = TXT.none;
    if (alert && alert.codigocontas !== null) text = TXT.belowMinimum.replace(':box', alert.nome);
    else if (alert) text = TXT.negative;
    if (alert) text = text.replace(':date', date(alert.data)).replace(':amount', money(alert.saldo));
    warn.textContent = text;
    warn.classList.remove('hidden');
    warn.classList.toggle('warning', !!alert);
    warn.classList.toggle('success', !alert);
    minimums = {};
    (f.minimos || []).forEach(function (m) { minimums[m.codigocontas] = m.minimo; });
    if (!minimumShown) showMinimum();
    if (chart) chart.destroy();
    chart = new Chart(document.getElementById('chart-previsao'), {
      type: 'line',
      data: {
        labels: f.dias.map(function (d) { return date(d.data); }),
        datasets: [
          { label: TXT.balance, data: f.dias.map(function (d) { return d.saldo; }), borderColor: '#2563eb',
            backgroundColor: 'rgba(37, 99, 235, 0.08)', fill: true, pointRadius: 0, tension: 0.1 },
          { label: TXT.zeroLine, data: f.dias.map(function () { return 0; }), borderColor: '#dc2626',
            borderDash: [6, 4], pointRadius: 0, borderWidth: 1 }
        ]
      },
      options: { responsive: true, maintainAspectRatio: false, animation: false,
        scales: { y: { ticks: { callback: function (v) { return money(v); } } } },
        plugins: { tooltip: { callbacks: { label: function (c) { return c.dataset.label + ': ' + money(c.parsed.y); } } } } }
    });
  }
  var days = document.getElementById('previsao-dias');
  // The dashboard's boxes and chart lines, under the ledger's own names.
  var filter = '';
  ['caixa', 'plano_contas'].forEach(function (name) {
    (PAGE.forecastFilter[name] || []).forEach(function (code) {
      filter += '&' + name + '[]=' + encodeURIComponent(code);
    });
  });
  function load() {
    fetch('/api/previsao?dias=' + days.value + filter, { credentials: 'same-origin', cache: 'no-store' })
      .then(function (res) { if (!res.ok) throw res; return res.json(); })
      .then(show)
      .catch(function () { document.getElementById('previsao-minimo').textContent = '—'; });
  }
  days.addEventListener('change', load);
  load();

  if (!form) return;
  var note = document.getElementById('minimo-msg');
  form.elements.codigocontas.addEventListener('change', showMinimum);
  form.addEventListener('submit', function (e) {
    e.preventDefault();
    fetch('/previsao/minimo', { method: 'POST', credentials: 'same-origin', body: new URLSearchParams(new FormData(form)) })
      .then(function (res) { return res.json(); })
      .then(function (answer) {
        note.textContent = answer.success ? answer.message : answer.error;
        note.classList.toggle('success', !!answer.success);
        note.classList.toggle('error', !answer.success);
        if (answer.success) { minimumShown = false; load(); }
      })
      .catch(function () { note.textContent = '—'; note.classList.add('error'); });
  });
})();
