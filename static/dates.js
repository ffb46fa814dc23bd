// Dates typed and shown in the page language's order whatever the browser's
// own locale: "pt"/"es" day/month/year, "en" month/day/year. A native date
// field keeps its name and its YYYY-MM-DD value (what forms send and scripts
// read); it is hidden behind a text field in the language's order, and its
// calendar stays at hand through a small button.
(function () {
  'use strict';

  var nativeValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');

  function pad(n) { return (n < 10 ? '0' : '') + n; }

  function isCalendarDay(y, m, d) {
    if (y < 1900 || y > 2100 || m < 1 || m > 12 || d < 1) return false;
    return d <= new Date(y, m, 0).getDate();
  }

  // "31/12/2027", "31-12-2027", "31.12.2027", "31122027" (pt, es) or the
  // month first (en); an ISO "2027-12-31" too. '' for empty text, null when
  // it is no day between 1900 and 2100.
  function parse(text, lang) {
    var s = String(text || '').trim();
    if (s === '') return '';
    var m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(s);
    var y, mo, d;
    if (m) { y = +m[1]; mo = +m[2]; d = +m[3]; }
    else {
      m = /^(\d{1,2})[\/.\-](\d{1,2})[\/.\-](\d{4})$/.exec(s) || /^(\d{2})(\d{2})(\d{4})$/.exec(s);
      if (!m) return null;
      y = +m[3];
      if (lang === 'en') { mo = +m[1]; d = +m[2]; } else { d = +m[1]; mo = +m[2]; }
    }
    if (!isCalendarDay(y, mo, d)) return null;
    return y + '-' + pad(mo) + '-' + pad(d);
  }

  function format(iso, lang) {
    if (!iso || !/^\d{4}-\d{2}-\d{2}/.test(iso)) return '';
    var y = iso.slice(0, 4), m = iso.slice(5, 7), d = iso.slice(8, 10);
    return lang === 'en' ? m + '/' + d + '/' + y : d + '/' + m + '/' + y;
  }

  // Replaces a native date field by a text field in the language's order.
  // Scripts keep using the native field: setting its value shows the day in
  // the text field.
  function enhance(input, lang, texts) {
    if (input.dataset.langDate) return;
    input.dataset.langDate = '1';
    var text = document.createElement('input');
    text.type = 'text';
    text.className = 'date-text';
    text.placeholder = texts.placeholder;
    text.autocomplete = 'off';
    text.inputMode = 'numeric';
    if (input.id) { text.id = input.id + '-text'; }
    text.required = input.required;
    text.disabled = input.disabled;
    input.required = false;
    var button = document.createElement('button');
    button.type = 'button';
    button.className = 'date-pick';
    button.title = texts.pick;
    button.tabIndex = -1;
    button.innerHTML = '<i class="fa-regular fa-calendar"></i>';
    var box = document.createElement('span');
    box.className = 'date-box';
    input.parentNode.insertBefore(box, input);
    box.appendChild(text);
    box.appendChild(button);
    box.appendChild(input);
    input.classList.add('date-native');
    input.tabIndex = -1;

    function show() { text.value = format(nativeValue.get.call(input), lang); text.setCustomValidity(''); }
    Object.defineProperty(input, 'value', {
      configurable: true,
      get: function () { return nativeValue.get.call(input); },
      set: function (v) { nativeValue.set.call(input, v); show(); }
    });
    // Reads what was typed into the native field; false when it is no date.
    input.commitTyped = function () {
      var iso = parse(text.value, lang);
      if (iso === null) { text.setCustomValidity(texts.invalid); return false; }
      nativeValue.set.call(input, iso);
      text.setCustomValidity('');
      if (iso) text.value = format(iso, lang);
      return true;
    };
    input.dateText = text;
    text.addEventListener('blur', function () {
      if (input.commitTyped()) input.dispatchEvent(new Event('change', { bubbles: true }));
      else text.reportValidity();
    });
    text.addEventListener('input', function () { text.setCustomValidity(''); });
    input.addEventListener('change', show);
    button.addEventListener('click', function () {
      if (text.disabled) return;
      try { input.showPicker(); } catch (e) { text.focus(); }
    });
    // A disabled native field disables its text too (the report form does so).
    new MutationObserver(function () { text.disabled = input.disabled; })
      .observe(input, { attributes: true, attributeFilter: ['disabled'] });
    var form = input.form;
    if (form) form.addEventListener('reset', function () { setTimeout(show, 0); });
    // Enter in a date sends the form without leaving the field: what was
    // typed is read first, and a bad date stops the sending.
    if (form && !form.dataset.dateCommit) {
      form.dataset.dateCommit = '1';
      form.addEventListener('submit', function (e) {
        if (!commitForm(form)) { e.preventDefault(); e.stopImmediatePropagation(); }
      }, true);
    }
    show();
  }

  function enhanceAll(root, lang, texts) {
    root.querySelectorAll('input[type=date]').forEach(function (i) { enhance(i, lang, texts); });
  }

  // Commits every typed date of a form; false (and the first bad field told)
  // when one is no date.
  function commitForm(form) {
    var ok = true;
    form.querySelectorAll('input.date-native').forEach(function (i) {
      if (ok && i.commitTyped && !i.commitTyped()) { ok = false; i.dateText.reportValidity(); }
    });
    return ok;
  }

  window.OrlixDates = { parse: parse, format: format, enhanceAll: enhanceAll, commitForm: commitForm };
})();
