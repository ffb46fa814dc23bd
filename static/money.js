// Money as people type it in the page's language: the twin of the server's
// parser (internal/i18n/money_text.cpp). Both are checked against one table
// of cases, so the page refuses exactly what the server would refuse.
//
// "pt"/"es": "1.234,56", "1234,56", "150,75"; "en": "1,234.56", "1234.56";
// everywhere a bare "1234.5". Groups of three, at most two decimals, no sign,
// no symbol, no exponent; empty text is zero; above 1e13 is refused.
(function () {
  'use strict';

  var MAX_MONEY = 1e13;

  function allDigits(s) { return /^[0-9]*$/.test(s); }

  function wholeDigits(whole, group) {
    if (whole.indexOf(group) < 0) return allDigits(whole) ? whole : null;
    var parts = whole.split(group);
    for (var i = 0; i < parts.length; i++) {
      var sized = i === 0 ? parts[i].length >= 1 && parts[i].length <= 3 : parts[i].length === 3;
      if (!sized || !allDigits(parts[i])) return null;
    }
    return parts.join('');
  }

  function normalised(s, decimal, group) {
    var at = s.indexOf(decimal);
    var whole = at < 0 ? s : s.slice(0, at);
    var cents = at < 0 ? '' : s.slice(at + 1);
    if (at >= 0 && (cents.length === 0 || cents.length > 2 || !allDigits(cents))) return null;
    if (whole.length === 0 && cents.length === 0) return null;
    var digits = group ? wholeDigits(whole, group) : (allDigits(whole) ? whole : null);
    if (digits === null) return null;
    return (digits || '0') + '.' + (cents || '0');
  }

  // {value} or {error: dictionary key}.
  function parse(text, lang) {
    var s = String(text == null ? '' : text).replace(/^[ \t\u00a0]+|[ \t\u00a0]+$/g, '');
    if (s === '') return { value: 0 };
    var en = lang === 'en';
    var plain = normalised(s, en ? '.' : ',', en ? ',' : '.');
    if (plain === null) plain = normalised(s, '.', null);
    if (plain === null) return { error: 'money_invalid' };
    var value = Number(plain);
    if (!isFinite(value) || value > MAX_MONEY) return { error: 'money_too_large' };
    return { value: value };
  }

  // The language's own form, which parse() reads back: "1.234,56" / "1,234.56".
  function format(value, lang) {
    var fixed = Math.abs(Number(value) || 0).toFixed(2);
    var whole = fixed.slice(0, -3), cents = fixed.slice(-2);
    var group = lang === 'en' ? ',' : '.', decimal = lang === 'en' ? '.' : ',';
    return whole.replace(/\B(?=(\d{3})+(?!\d))/g, group) + decimal + cents;
  }

  window.OrlixMoney = { parse: parse, format: format, MAX: MAX_MONEY };
})();
