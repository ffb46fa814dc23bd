// The goodbye page closes its window; the second attempt catches browsers
// that ignore a close issued while the page is still loading.
window.close();
setTimeout(function () { window.close(); }, 200);
