/**
 * 'doc' => 'x',
 */
'k' => 'copo d\'água', // note
# 'h' => 'c'
'' => 'empty key',
'k' => 'again',
