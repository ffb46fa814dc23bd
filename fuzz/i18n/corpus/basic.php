<?php
return [
    // group
    'a' => 'b',
    "k" => "say \"hi\"",
];
