// What the pages' markup asks for through attributes, so that no page needs
// inline event handlers (the content security policy forbids them):
//   data-action="name"        a click runs the handler a page script registered
//                             under that name: OrlixActions.register({name: fn}),
//                             fn(element, event)
//   form[data-confirm]        the form is sent only if the user confirms its text
//   a[data-confirm]           the link is followed only if the user confirms
//   select[data-auto-submit]  choosing an option sends the select's form
// Loaded in every page's head, before the page scripts, and listening on the
// document, so markup added later is covered too.
(function () {
  'use strict';

  var handlers = {};
  function has(name) { return Object.prototype.hasOwnProperty.call(handlers, name); }

  window.OrlixActions = {
    register: function (map) {
      Object.keys(map).forEach(function (name) { handlers[name] = map[name]; });
    },
    has: has,
    run: function (name, el, event) {
      if (!has(name)) return false;
      handlers[name](el, event);
      return true;
    }
  };

  document.addEventListener('click', function (e) {
    var link = e.target.closest('a[data-confirm]');
    if (link && !window.confirm(link.getAttribute('data-confirm'))) {
      e.preventDefault();
      return;
    }
    var el = e.target.closest('[data-action]');
    if (el && has(el.getAttribute('data-action'))) handlers[el.getAttribute('data-action')](el, e);
  });

  document.addEventListener('submit', function (e) {
    var form = e.target;
    if (form.hasAttribute('data-confirm') && !window.confirm(form.getAttribute('data-confirm'))) e.preventDefault();
  });

  document.addEventListener('change', function (e) {
    var select = e.target;
    if (select.matches('select[data-auto-submit]') && select.form) select.form.submit();
  });
})();
