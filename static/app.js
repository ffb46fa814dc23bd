// Heartbeat: tells the server that a page of the application is still open.
// The server only records the moment and reports it to whoever probes it, so
// every answer and every failure is ignored here. keepalive lets the request
// finish even when the page is being closed or replaced.
(function () {
  'use strict';

  var HEARTBEAT_INTERVAL_MS = 15000;

  function sendHeartbeat() {
    try {
      fetch('/api/heartbeat', { method: 'POST', keepalive: true })
        .catch(function () {});
    } catch (ignored) {
      // A browser without fetch simply sends no heartbeat.
    }
  }

  sendHeartbeat();
  setInterval(sendHeartbeat, HEARTBEAT_INTERVAL_MS);
})();
