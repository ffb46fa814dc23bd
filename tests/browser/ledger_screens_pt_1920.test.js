'use strict';
// The ledger page and its windows, photographed and measured at 1920x1080 in Portuguese.
const { ledgerScreens } = require('./ledger_screens_support');

module.exports = (h) => ledgerScreens(h, 'pt', 1920, 1080);
