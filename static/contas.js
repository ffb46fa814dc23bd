function editBox(c) {
  var form = document.getElementById('box-form');
  form.elements.codigocontas.value = c.codigocontas;
  form.elements.descricao.value = c.descricao;
  form.elements.administrador.checked = !!c.administrador;
  form.elements.descricao.focus();
}
