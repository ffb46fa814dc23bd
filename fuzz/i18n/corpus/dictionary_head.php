<?php
/**
 * Orlix - textos de la interfaz en español.
 * Una entrada por línea: 'clave' => 'texto',
 * Los marcadores :nombre (como :count) los completa quien usa el texto.
 */

return [
    // 1. Header and navigation
    'app_title' => 'Orlix - Gestión de Flujo de Caja',
    'fullscreen' => 'P