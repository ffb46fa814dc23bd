'use strict';
// The ledger page and its windows, photographed and measured at 1366x768 in English.
const { ledgerScreens } = require('./ledger_screens_support');

module.exports = (h) => ledgerScreens(h, 'en', 1366, 768);
