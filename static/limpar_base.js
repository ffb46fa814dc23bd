if (window.self !== window.top) document.body.classList.add('in-modal');

window.OrlixActions.register({
  // Inside the main page's window the parent closes it; anywhere else the
  // link simply goes to the main page.
  voltar: function (link, event) {
    try {
      if (window.parent && window.parent !== window && typeof window.parent.fecharModalLimpezaBase === 'function') {
        window.parent.fecharModalLimpezaBase();
        event.preventDefault();
      }
    } catch (e) { /* another origin: fall through */ }
  },
  'tela-cheia': function () {
    if (!document.fullscreenElement) {
      if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen();
    } else if (document.exitFullscreen) {
      document.exitFullscreen();
    }
  }
});
