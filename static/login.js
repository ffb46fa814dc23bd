// Leaving here ends the whole program, not only this window: ask first.
document.querySelectorAll('a.js-quit').forEach(function (link) {
  link.addEventListener('click', function (e) {
    if (!window.confirm(link.dataset.confirm)) e.preventDefault();
  });
});
