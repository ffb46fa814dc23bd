if (window.self !== window.top) document.body.classList.add('in-modal');

// Inside the main page's window the parent closes it; anywhere else the
// link simply goes to the main page.
function voltarDoModal() {
  try {
    if (window.parent && window.parent !== window && typeof window.parent.fecharModalLimpezaBase === 'function') {
      window.parent.fecharModalLimpezaBase();
      return false;
    }
  } catch (e) { /* another origin: fall through */ }
  return true;
}

function abrirMenu(button) {
  var menu = button.parentNode;
  var wasOpen = menu.classList.contains('open');
  document.querySelectorAll('.hdr-menu.open').forEach(function (m) { m.classList.remove('open'); });
  if (!wasOpen) menu.classList.add('open');
}
document.addEventListener('click', function (ev) {
  if (!ev.target.closest('.hdr-menu')) {
    document.querySelectorAll('.hdr-menu.open').forEach(function (m) { m.classList.remove('open'); });
  }
});

function alternarTelaCheia() {
  if (!document.fullscreenElement) {
    if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen();
  } else if (document.exitFullscreen) {
    document.exitFullscreen();
  }
}
