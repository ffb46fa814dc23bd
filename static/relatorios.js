// The programme being edited, as the server rendered it (#page-data).
var PROGRAMA = JSON.parse(document.getElementById('page-data').textContent).programa;
var TEXT_OPENING = 'Abrindo...';
var TEXT_OPENED = 'Aberto no Excel!';

function openWindow(id) { document.getElementById(id).classList.add('open'); }

// Closing forgets the one-shot actions, so a reload does not run the
// programme again nor reopen the editor.
function closeWindow(id) {
  document.getElementById(id).classList.remove('open');
  if (!window.history || !window.history.replaceState) return;
  var url = new URL(window.location.href);
  ['gerar_relatorio', 'edit_item', 'abrir_excel'].forEach(function (k) { url.searchParams.delete(k); });
  window.history.replaceState(null, '', url.pathname + url.search + url.hash);
}

document.querySelectorAll('.modal-backdrop').forEach(function (backdrop) {
  backdrop.addEventListener('click', function (ev) {
    if (ev.target === backdrop) closeWindow(backdrop.id);
  });
});

function openProgramEditor(editing) {
  var form = document.getElementById('program-form');
  var title = document.getElementById('program-title');
  var p = editing && PROGRAMA ? PROGRAMA : null;
  form.elements.numero_programacao.value = p ? p.numero : 0;
  form.elements.nome_programacao.value = p ? p.nome_programacao : '';
  form.elements.nome_arquivo_xls.value = p ? p.nome_arquivo_xls : '';
  form.elements.descricao_programacao.value = p ? p.descricao_programacao : '';
  title.textContent = p ? title.dataset.edit : title.dataset.new;
  openWindow('modal-program');
  form.elements.nome_programacao.focus();
}

function openNewItem() {
  var form = document.getElementById('item-form');
  Array.prototype.forEach.call(form.querySelectorAll('input[type=text]'), function (el) { el.value = ''; });
  Array.prototype.forEach.call(form.querySelectorAll('select'), function (el) { el.selectedIndex = 0; });
  Array.prototype.forEach.call(form.querySelectorAll('input[type=checkbox]'), function (el) { el.checked = false; });
  // Not form.elements.item: that name is the collection's own item() method.
  var number = document.getElementById('item');
  number.value = number.dataset.next;
  var title = document.getElementById('item-title');
  title.textContent = title.dataset.new;
  var save = document.getElementById('btn-save-item');
  save.querySelector('span').textContent = save.dataset.new;
  openWindow('modal-item');
}

function openGeneratedFile(button) {
  var file = button.dataset.file;
  var label = button.querySelector('span');
  var original = label.textContent;
  var icon = button.querySelector('i');
  var originalIcon = icon.className;
  button.disabled = true;
  icon.className = 'fa-solid fa-spinner fa-spin';
  label.textContent = TEXT_OPENING;
  fetch('/abrir_arquivo?arquivo=' + encodeURIComponent(file))
    .then(function (r) { return r.json(); })
    .then(function (answer) {
      if (!answer || !answer.success) throw new Error(answer && answer.error);
      icon.className = 'fa-solid fa-check';
      label.textContent = TEXT_OPENED;
      setTimeout(function () {
        icon.className = originalIcon;
        label.textContent = original;
        button.disabled = false;
      }, 3500);
    })
    .catch(function () { window.location.href = file; });
}

// Inside the main page's window: hide that window; opened by another
// page: close; otherwise back to the ledger.
function closePage() {
  try {
    if (window.parent !== window) {
      var host = window.parent.document.getElementById('relatorio-generico-modal');
      if (host) { host.classList.remove('open'); return; }
    }
  } catch (ignored) {}
  if (window.opener) { window.close(); return; }
  window.location.href = '/';
}

// What the page's buttons do (data-action, see actions.js).
window.OrlixActions.register({
  'new-program': function () { openProgramEditor(false); },
  'edit-program': function () { openProgramEditor(true); },
  'new-item': function () { openNewItem(); },
  'open-window': function (el) { openWindow(el.getAttribute('data-window')); },
  'close-window': function (el) { closeWindow(el.getAttribute('data-window')); },
  'open-file': function (el) { openGeneratedFile(el); },
  'close-page': function () { closePage(); }
});
