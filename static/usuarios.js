function editUser(u) {
  var form = document.getElementById('user-form');
  form.elements.id.value = u.id;
  form.elements.nome.value = u.nome;
  form.elements.usuario.value = u.usuario;
  form.elements.perfil.value = u.perfil;
  form.elements.senha.value = '';
  document.getElementById('senha-hint-edit').classList.remove('hidden');
  form.elements.nome.focus();
}
