'use strict';
// Runs browser tests: every *.test.js of this folder, or the files named on
// the command line. Each file exports an async function that receives the
// harness; it passes when the function resolves. Every file runs in a child
// process of its own with a hard time limit, so a hung browser or server
// cannot stall the run.
//
//   node tests/browser/run.js                 all tests
//   node tests/browser/run.js smoke.test.js   one file
//   BROWSER_TEST_TIMEOUT_MS=60000 node ...    another limit per file

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const DEFAULT_TIMEOUT_MS = 120000;
const KILL_GRACE_MS = 5000;
const CHILD_FLAG = '--run-one';

function timeLimit() {
  const value = Number(process.env.BROWSER_TEST_TIMEOUT_MS);
  return Number.isFinite(value) && value > 0 ? value : DEFAULT_TIMEOUT_MS;
}

function testFiles(names) {
  if (names.length > 0) return names.map((name) => path.resolve(__dirname, name));
  return fs
    .readdirSync(__dirname)
    .filter((name) => name.endsWith('.test.js'))
    .sort()
    .map((name) => path.join(__dirname, name));
}

// In the child: load the test and run it against the harness.
async function runOne(file) {
  const harness = require('./harness');
  const test = require(file);
  const fn = typeof test === 'function' ? test : test && test.default;
  if (typeof fn !== 'function') throw new Error(`${file} does not export a test function`);
  await fn(harness);
}

// In the parent: run one file in a child process group and report.
function runInChild(file, limitMs) {
  return new Promise((resolve) => {
    const started = Date.now();
    const child = spawn(process.execPath, [__filename, CHILD_FLAG, file], {
      stdio: 'inherit',
      detached: true, // own process group: a time-out kills the server it started too
    });
    let timedOut = false;
    const killGroup = (signal) => {
      try {
        process.kill(-child.pid, signal);
      } catch {
        // already gone
      }
    };
    // When this runner is stopped (ctest's own limit, Ctrl-C), the child's
    // group would otherwise live on with its server and browser.
    const forward = (signal) => {
      killGroup(signal);
      process.exit(1);
    };
    process.once('SIGTERM', forward);
    process.once('SIGINT', forward);
    const timer = setTimeout(() => {
      timedOut = true;
      killGroup('SIGTERM');
      setTimeout(() => killGroup('SIGKILL'), KILL_GRACE_MS).unref();
    }, limitMs);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      process.removeListener('SIGTERM', forward);
      process.removeListener('SIGINT', forward);
      const seconds = ((Date.now() - started) / 1000).toFixed(1);
      let reason = '';
      if (timedOut) reason = `time limit of ${limitMs / 1000} s exceeded`;
      else if (code !== 0) reason = signal ? `ended by ${signal}` : `exit status ${code}`;
      resolve({ passed: !timedOut && code === 0, seconds, reason });
    });
  });
}

async function main(argv) {
  if (argv[0] === CHILD_FLAG) {
    try {
      await runOne(argv[1]);
      process.exit(0);
    } catch (error) {
      console.error(error && error.stack ? error.stack : error);
      process.exit(1);
    }
  }

  const files = testFiles(argv);
  if (files.length === 0) {
    console.error('no browser tests found');
    process.exit(1);
  }
  const limitMs = timeLimit();
  let passed = 0;
  let failed = 0;
  for (const file of files) {
    const name = path.relative(__dirname, file);
    if (!fs.existsSync(file)) {
      console.log(`FAIL ${name}: no such file`);
      failed++;
      continue;
    }
    const result = await runInChild(file, limitMs);
    if (result.passed) {
      console.log(`PASS ${name} (${result.seconds} s)`);
      passed++;
    } else {
      console.log(`FAIL ${name} (${result.seconds} s): ${result.reason}`);
      failed++;
    }
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed > 0 ? 1 : 0);
}

main(process.argv.slice(2));
