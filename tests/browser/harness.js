'use strict';
// Browser-test harness: starts the built orlix binary on a free port with a
// throw-away database, drives Debian's chromium through playwright-core, and
// offers the few steps every page test needs (login, screenshots).

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const REPO_ROOT = path.resolve(__dirname, '..', '..');
const CHROMIUM_PATH = '/usr/bin/chromium';
const STARTUP_TIMEOUT_MS = 15000;
const PING_INTERVAL_MS = 100;
const STOP_GRACE_MS = 5000;
const OUTPUT_KEPT_CHARS = 20000;

// Variables of the caller's environment that would steer orlix away from the
// port and the data directory chosen here: PORT beats -port, and the
// packaging variables pick the data directory.
const STEERING_VARIABLES = ['PORT', 'ORLIX_MSIX', 'SNAP', 'SNAP_USER_DATA', 'FLATPAK_ID', 'XDG_DATA_HOME'];

// Everything started here, so that an interrupted test run leaves no server
// running and no temporary folder behind.
const running = new Set();
process.on('exit', () => {
  for (const instance of running) instance.stopNow();
});
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => process.exit(128 + os.constants.signals[signal]));
}

function orlixBinary() {
  return process.env.ORLIX_BIN || path.join(REPO_ROOT, 'build', 'orlix');
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function makeTempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

function removeDir(dir) {
  fs.rmSync(dir, { recursive: true, force: true });
}

function childEnvironment(dataDir, overrides) {
  const env = { ...process.env };
  for (const name of STEERING_VARIABLES) delete env[name];
  // The snap rule is the one start-up switch that puts the data directory
  // (backups, saida, workbook templates) where we want without touching the
  // working directory; otherwise it would be the build folder.
  env.SNAP_USER_DATA = dataDir;
  for (const [name, value] of Object.entries(overrides || {})) {
    if (value === undefined || value === null) delete env[name];
    else env[name] = String(value);
  }
  return env;
}

// Keeps the tail of the process output for error messages.
function outputRecorder(proc) {
  let text = '';
  const append = (chunk) => {
    text = (text + chunk.toString()).slice(-OUTPUT_KEPT_CHARS);
    if (process.env.ORLIX_VERBOSE) process.stderr.write(chunk);
  };
  proc.stdout.on('data', append);
  proc.stderr.on('data', append);
  return () => text;
}

// The banner names the port actually used; it differs from the one asked for
// only when another program grabbed that port in the meantime.
function announcedPort(output) {
  const match = /http:\/\/localhost:(\d+)\/login/.exec(output);
  return match ? Number(match[1]) : null;
}

async function pingAnswers(port) {
  try {
    const response = await fetch(`http://127.0.0.1:${port}/api/ping`, {
      signal: AbortSignal.timeout(1000),
    });
    await response.arrayBuffer();
    return response.status === 200;
  } catch {
    return false;
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitUntilServing(instance, output, exited) {
  const deadline = Date.now() + STARTUP_TIMEOUT_MS;
  while (Date.now() < deadline) {
    if (exited.code !== undefined) {
      throw new Error(`orlix ended during start-up (status ${exited.code}, signal ${exited.signal}):\n${output()}`);
    }
    instance.port = announcedPort(output()) || instance.port;
    if (await pingAnswers(instance.port)) return;
    await sleep(PING_INTERVAL_MS);
  }
  throw new Error(`orlix did not answer /api/ping on port ${instance.port} within ${STARTUP_TIMEOUT_MS} ms:\n${output()}`);
}

/**
 * Starts orlix on a free port with a fresh data directory and working
 * directory. Options: `env` (variables to add; undefined removes one) and
 * `args` (extra command-line arguments).
 * Returns {url, port, dataDir, workDir, proc, output(), stop()}.
 */
async function startOrlix({ env, args } = {}) {
  const binary = orlixBinary();
  if (!fs.existsSync(binary)) {
    throw new Error(`orlix binary not found at ${binary} (build it, or set ORLIX_BIN)`);
  }
  const port = await freePort();
  const dataDir = makeTempDir('orlix-data-');
  const workDir = makeTempDir('orlix-work-');
  const argv = ['-no-browser', '-port', String(port), '-db', path.join(dataDir, 'orlix.sqlite'), ...(args || [])];
  const proc = spawn(binary, argv, {
    cwd: workDir,
    env: childEnvironment(dataDir, env),
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const output = outputRecorder(proc);
  const exited = {};
  const exitPromise = new Promise((resolve) => {
    proc.on('exit', (code, signal) => {
      exited.code = code;
      exited.signal = signal;
      resolve();
    });
    proc.on('error', (error) => {
      exited.code = -1;
      exited.signal = error.message;
      resolve();
    });
  });

  const instance = {
    port,
    dataDir,
    workDir,
    proc,
    output,
    get url() {
      return `http://127.0.0.1:${this.port}`;
    },
    stopNow() {
      if (exited.code === undefined) proc.kill('SIGKILL');
      removeDir(dataDir);
      removeDir(workDir);
      running.delete(instance);
    },
    async stop() {
      if (!running.has(instance)) return;
      if (exited.code === undefined) {
        proc.kill('SIGTERM');
        const timer = setTimeout(() => proc.kill('SIGKILL'), STOP_GRACE_MS);
        await exitPromise;
        clearTimeout(timer);
      }
      instance.stopNow();
    },
  };
  running.add(instance);
  try {
    await waitUntilServing(instance, output, exited);
  } catch (error) {
    await instance.stop();
    throw error;
  }
  return instance;
}

/**
 * Launches headless chromium. Playwright gives every launch a fresh temporary
 * --user-data-dir and removes it on close. Returns a playwright Browser.
 */
function launchBrowser() {
  return chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

/**
 * Signs in through the login form and waits for the main page. Throws with
 * the page's message when the login page comes back instead.
 */
async function login(page, baseUrl, user, password) {
  await page.goto(new URL('/login', baseUrl).href);
  await page.fill('input[name="usuario"]', user);
  await page.fill('input[name="senha"]', password);
  const navigated = page.waitForEvent('framenavigated', {
    predicate: (frame) => frame === page.mainFrame(),
  });
  await page.click('[name="login"]');
  await navigated;
  await page.waitForLoadState('load');
  if (new URL(page.url()).pathname !== '/') {
    const message = await page.locator('.auth-message').allTextContents();
    throw new Error(`login as ${user} failed at ${page.url()}: ${message.join(' ').trim() || 'no message'}`);
  }
}

/** Saves a screenshot of the page to <repo>/screenshots/<name>.png and returns its path. */
async function screenshot(page, name) {
  const dir = path.join(REPO_ROOT, 'screenshots');
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, `${name}.png`);
  await page.screenshot({ path: file });
  return file;
}

module.exports = { startOrlix, launchBrowser, login, screenshot, REPO_ROOT };
