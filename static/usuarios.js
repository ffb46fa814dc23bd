// The edit button of a row fills the form with that user (data-action, see
// actions.js); the password stays empty, meaning "unchanged".
window.OrlixActions.register({
  'edit-user': function (button) {
    var form = document.getElementById('user-form');
    form.elements.id.value = button.dataset.id;
    form.elements.nome.value = button.dataset.nome;
    form.elements.usuario.value = button.dataset.usuario;
    form.elements.perfil.value = button.dataset.perfil;
    form.elements.senha.value = '';
    document.getElementById('senha-hint-edit').classList.remove('hidden');
    form.elements.nome.focus();
  }
});
