if (window.self !== window.top) document.body.classList.add('in-modal');

// The texts and the starting folder the server rendered (#page-data).
var PAGE = JSON.parse(document.getElementById('page-data').textContent);
var PICKER_TEXT = PAGE.text;
var DEFAULT_FOLDER = PAGE.defaultFolder;
var pickerState = { current: '', parent: null, writable: false };

// Shows one tab's panel and makes the next post come back to it. The main
// page calls this inside its frame to change tabs without a reload.
function switchTab(tab) {
  if (['backup', 'restore', 'repair'].indexOf(tab) < 0) tab = 'backup';
  document.querySelectorAll('.maint-panel').forEach(function (p) {
    p.classList.toggle('active', p.id === 'tab-' + tab);
  });
  document.querySelectorAll('.maint-tabs button').forEach(function (b) {
    b.classList.toggle('active', b.getAttribute('data-tab') === tab);
  });
  document.querySelectorAll('input[type=hidden][name=tab]').forEach(function (i) { i.value = tab; });
}

function usarPastaPadrao() {
  document.getElementById('pasta_destino').value = DEFAULT_FOLDER;
}

function selecionarLinha(row) {
  var radio = row.querySelector('input[type=radio]');
  if (radio) radio.checked = true;
}

function confirmarRestauracao() {
  var chosen = document.querySelector('input[name=arquivo_backup]:checked');
  if (!chosen) { alert(PICKER_TEXT.noFile); return false; }
  return confirm(PICKER_TEXT.restoreWarning + '\n\n' + PICKER_TEXT.restoreFilePrompt.replace(':file', chosen.value));
}

function abrirSeletorPastas() {
  var typed = document.getElementById('pasta_destino').value.trim();
  document.getElementById('seletor-pastas').classList.add('open');
  carregarDiretorio(typed || DEFAULT_FOLDER);
}

function fecharSeletorPastas() {
  document.getElementById('seletor-pastas').classList.remove('open');
}

document.addEventListener('keydown', function (ev) {
  if (ev.key === 'Escape') fecharSeletorPastas();
});

function elemento(tag, cls, text) {
  var e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

function desenharAtalhos(shortcuts) {
  var box = document.getElementById('picker-shortcuts');
  box.innerHTML = '';
  (shortcuts || []).forEach(function (s) {
    var chip = elemento('span', 'chip chip-link');
    chip.appendChild(elemento('i', 'fa-solid ' + s.icon));
    chip.appendChild(document.createTextNode(' ' + s.name));
    chip.title = s.path;
    chip.onclick = function () { carregarDiretorio(s.path); };
    box.appendChild(chip);
  });
}

function desenharTrilha(current) {
  var box = document.getElementById('picker-breadcrumb');
  box.innerHTML = '';
  var root = elemento('a', '', '/');
  root.onclick = function () { carregarDiretorio('/'); };
  box.appendChild(root);
  var parts = current.split('/').filter(function (p) { return p !== ''; });
  var path = '';
  parts.forEach(function (part, i) {
    path += '/' + part;
    box.appendChild(document.createTextNode(' / '));
    if (i === parts.length - 1) {
      box.appendChild(elemento('strong', '', part));
    } else {
      var link = elemento('a', '', part);
      var target = path;
      link.onclick = function () { carregarDiretorio(target); };
      box.appendChild(link);
    }
  });
}

function desenharPastas(folders) {
  var list = document.getElementById('picker-list');
  list.innerHTML = '';
  if (!folders || folders.length === 0) {
    list.appendChild(elemento('div', 'empty-state', PICKER_TEXT.empty));
    return;
  }
  folders.forEach(function (f) {
    var row = elemento('div', 'folder-item');
    row.appendChild(elemento('i', 'fa-solid fa-folder db-safety'));
    row.appendChild(elemento('span', 'name', f.name));
    row.appendChild(elemento('span', 'kind-badge ' + (f.writable ? 'kind-manual' : 'kind-safety'),
                             f.writable ? PICKER_TEXT.writable : PICKER_TEXT.readonly));
    var open = elemento('button', 'btn btn-sm btn-secondary');
    open.type = 'button';
    open.appendChild(elemento('i', 'fa-solid fa-chevron-right'));
    row.appendChild(open);
    row.onclick = function () { carregarDiretorio(f.path); };
    list.appendChild(row);
  });
}

function carregarDiretorio(dir) {
  var list = document.getElementById('picker-list');
  list.innerHTML = '';
  var wait = elemento('div', 'empty-state');
  wait.appendChild(elemento('i', 'fa-solid fa-spinner fa-spin'));
  wait.appendChild(document.createTextNode(' Carregando...'));
  list.appendChild(wait);
  fetch('/backup?ajax_action=listar_diretorios&dir=' + encodeURIComponent(dir || ''), { credentials: 'same-origin' })
    .then(function (r) { if (!r.ok) throw new Error('HTTP ' + r.status); return r.json(); })
    .then(function (data) {
      pickerState = { current: data.current, parent: data.parent, writable: data.writable };
      document.getElementById('picker-current').textContent = data.current;
      var badge = document.getElementById('picker-badge');
      badge.textContent = data.writable ? PICKER_TEXT.writable : PICKER_TEXT.readonly;
      badge.className = 'kind-badge ' + (data.writable ? 'kind-manual' : 'kind-safety');
      document.getElementById('picker-parent').disabled = !data.parent;
      desenharAtalhos(data.shortcuts);
      desenharTrilha(data.current);
      desenharPastas(data.folders);
    })
    .catch(function (err) {
      list.innerHTML = '';
      list.appendChild(elemento('div', 'empty-state', PICKER_TEXT.folderLoadError.replace(':msg', err.message)));
    });
}

function criarPasta() {
  var field = document.getElementById('picker-nova-pasta');
  var name = field.value.trim();
  if (!name) { alert('Por favor, informe o nome da nova pasta.'); return; }
  var body = new URLSearchParams();
  body.append('parent_dir', pickerState.current);
  body.append('nova_pasta', name);
  fetch('/backup?ajax_action=criar_diretorio', { method: 'POST', body: body, credentials: 'same-origin' })
    .then(function (r) { return r.json(); })
    .then(function (data) {
      if (data.success) {
        field.value = '';
        carregarDiretorio(data.path);
      } else {
        alert(data.error || PICKER_TEXT.folderCreateError);
      }
    })
    .catch(function (err) { alert(PICKER_TEXT.folderCreateConnectionError.replace(':msg', err.message)); });
}

document.getElementById('picker-nova-pasta').addEventListener('keydown', function (ev) {
  if (ev.key === 'Enter') { ev.preventDefault(); criarPasta(); }
});

function selecionarPastaAtual() {
  document.getElementById('pasta_destino').value = pickerState.current;
  fecharSeletorPastas();
}

// What the page's buttons, links and rows do (data-action, see actions.js).
window.OrlixActions.register({
  'switch-tab': function (el, event) { event.preventDefault(); switchTab(el.getAttribute('data-tab')); },
  'default-folder': function () { usarPastaPadrao(); },
  'select-row': function (row) { selecionarLinha(row); },
  'open-picker': function () { abrirSeletorPastas(); },
  'close-picker': function () { fecharSeletorPastas(); },
  'picker-parent': function () { carregarDiretorio(pickerState.parent); },
  'picker-reload': function () { carregarDiretorio(pickerState.current); },
  'picker-create': function () { criarPasta(); },
  'picker-select': function () { selecionarPastaAtual(); }
});
document.getElementById('form-restore').addEventListener('submit', function (ev) {
  if (!confirmarRestauracao()) ev.preventDefault();
});
