// The application menu of the shared layout (define "app-menu"): a dropdown
// opens and closes on a click on its button, and any click elsewhere closes
// it. A menu entry runs the action the page registered under its data-action
// name (see actions.js); on a page that has none, it opens that window on
// the main page, which reads the ?menu= address when it loads.
(function () {
  'use strict';

  function menus() { return Array.prototype.slice.call(document.querySelectorAll('.menu-bar .menu')); }
  function closeMenus(except) {
    menus().forEach(function (m) { if (m !== except) m.classList.remove('open'); });
  }

  document.addEventListener('click', function (e) {
    var button = e.target.closest('.menu-bar .menu-button');
    var menu = button && button.parentNode.classList.contains('menu') ? button.parentNode : null;
    if (menu) {
      var wasOpen = menu.classList.contains('open');
      closeMenus(menu);
      menu.classList.toggle('open', !wasOpen);
      if (wasOpen) button.blur();
      return;
    }
    closeMenus(null);
    var entry = e.target.closest('.menu-bar [data-action]');
    if (!entry || entry.getAttribute('aria-current') === 'page') return;
    var action = entry.getAttribute('data-action');
    if (window.OrlixActions.has(action)) return;  // the page's own handler runs it
    var tab = entry.getAttribute('data-tab');
    window.location.href = '/?menu=' + encodeURIComponent(action) + (tab ? '&menu_tab=' + encodeURIComponent(tab) : '');
  });
  document.addEventListener('keydown', function (e) {
    if (e.key === 'Escape') closeMenus(null);
  });
})();
