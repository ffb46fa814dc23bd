// The recurring entries window: the end fields follow the chosen end, the
// pencil loads a recurrence into the form, ending asks first.
(function() {
'use strict';
var form = document.getElementById('recurrence-form');
var f = form.elements;
var lang = f.lang.value;
function syncFields() {
    f.intervalo_dias.disabled = f.intervalo.value !== 'dias';
    f.fim.disabled = f.termino.value !== 'data';
    f.quantidade.disabled = f.termino.value !== 'quantidade';
}
['intervalo', 'termino'].forEach(function(n) { f[n].addEventListener('change', syncFields); });
// Lines not shown for new recurrences stay available to one that uses one.
function showUsedLine() {
    f.codigoplanodecontas.querySelectorAll('option[data-hidden]').forEach(function(o) {
        o.hidden = o.value !== f.codigoplanodecontas.value;
    });
}
function money(v) { return v > 0 ? window.OrlixMoney.format(v, lang) : ''; }
document.getElementById('recurrence-table').addEventListener('click', function(e) {
    var edit = e.target.closest('.js-edit');
    if (!edit) return;
    var r = JSON.parse(edit.closest('tr').getAttribute('data-record'));
    f.codigo.value = r.Codigo;
    f.codigocontas.value = r.CodigoContas;
    f.codigoplanodecontas.value = r.CodigoPlanoContas || '';
    showUsedLine();
    f.numerodocumento.value = r.NumeroDocumento;
    f.historico.value = r.Historico;
    f.valorentrada.value = money(r.ValorEntrada);
    f.valorsaida.value = money(r.ValorSaida);
    f.inicio.value = r.Inicio;
    f.intervalo.value = r.Intervalo;
    f.intervalo_dias.value = r.IntervaloDias || 30;
    f.termino.value = r.Fim ? 'data' : r.Quantidade > 0 ? 'quantidade' : 'nenhum';
    f.fim.value = r.Fim;
    if (r.Quantidade > 0) f.quantidade.value = r.Quantidade;
    syncFields();
    f.historico.focus();
});
document.getElementById('rec-btn-new').addEventListener('click', function() {
    var today = f.inicio.defaultValue;
    form.reset();
    f.codigo.value = '0';
    f.inicio.value = today;
    showUsedLine();
    syncFields();
});
// Ending a recurrence asks first: its form carries data-confirm (actions.js).
var d = form.dataset;
window.OrlixDates.enhanceAll(form, lang, {placeholder: d.datePlaceholder, pick: d.datePick, invalid: d.dateInvalid});
form.addEventListener('submit', function(e) {
    if (!window.OrlixDates.commitForm(form)) e.preventDefault();
});
['valorentrada', 'valorsaida'].forEach(function(n) {
    f[n].placeholder = window.OrlixMoney.format(0, lang);
    f[n].addEventListener('blur', function() {
        var got = window.OrlixMoney.parse(f[n].value, lang);
        if (!got.error && f[n].value.trim()) f[n].value = money(got.value);
    });
});
syncFields();
})();
