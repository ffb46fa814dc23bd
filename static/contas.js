// The edit button of a row fills the form with that box (data-action, see actions.js).
window.OrlixActions.register({
  'edit-box': function (button) {
    var form = document.getElementById('box-form');
    form.elements.codigocontas.value = button.dataset.codigo;
    form.elements.descricao.value = button.dataset.descricao;
    form.elements.administrador.checked = button.dataset.administrador === '1';
    form.elements.descricao.focus();
  }
});
