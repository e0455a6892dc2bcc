// Shared by the page test and the screenshot script: a generated race database, the server on
// it, and Debian's Chromium driven through the DevTools protocol.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

export function args() {
  const out = {};
  const a = process.argv.slice(2);
  for (let i = 0; i < a.length; i += 2) out[a[i].replace(/^--/, '')] = a[i + 1];
  for (const k of ['cli', 'livedb']) if (!out[k]) throw new Error(`--${k} fehlt`);
  return out;
}

// A line for each step, so that a failure's log tells where it stood.
export function step(name) {
  console.log('- ' + name);
}

// A folder for the run with its settings folder in it.
export function workspace() {
  const dir = tempDir();
  const settings = join(dir, 'settings');
  mkdirSync(settings);
  return { dir, settings };
}

export function tempDir() {
  return mkdtempSync(join(tmpdir(), 'korax-pages-'));
}

export function makeDatabase(livedb, dir, generations) {
  execFileSync(livedb, ['make', dir, String(generations)], { stdio: 'inherit' });
  return join(dir, 'trakondatv1.mdb');
}

// Starts `serve` and resolves once it printed its address.
export function startServer(cli, db, settingsDir, listen = '127.0.0.1:0') {
  return new Promise((resolve, reject) => {
    const child = spawn(cli, ['--db', db, 'serve', '--listen', listen], {
      env: { ...process.env, KORAX2WEB_SETTINGS_DIR: settingsDir },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    const timer = setTimeout(() => reject(new Error('server did not start: ' + out)), 15000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) {
        clearTimeout(timer);
        resolve({ child, origin: `http://127.0.0.1:${m[1]}`, port: Number(m[1]), output: () => out });
      }
    });
    child.stderr.on('data', (d) => { out += d; });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`server ended (${code}): ${out}`)); });
  });
}

export function stopServer(server) {
  return new Promise((resolve) => {
    server.child.removeAllListeners('exit');
    server.child.on('exit', (code, signal) => resolve({ code, signal }));
    server.child.kill('SIGTERM');
  });
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const p of ['/usr/bin/chromium', '/usr/bin/chromium-browser']) if (existsSync(p)) return p;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser']).toString().trim();
}

export async function launchBrowser(profileDir) {
  const flags = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profileDir}`];
  // Chromium's sandbox refuses root; users of the project are not root.
  if (process.getuid?.() === 0) flags.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromiumPath(), headless: true, args: flags, ignoreDefaultArgs: ['--headless=new'] });
}

// A page that records console errors, page errors and every request to another origin.
export async function watchedPage(browser, origin) {
  const page = await browser.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('request', (r) => {
    const url = r.url();
    if (!url.startsWith(origin + '/') && !url.startsWith('data:')) problems.push('outside request: ' + url);
  });
  return { page, problems };
}

export function cleanup(dir) {
  rmSync(dir, { recursive: true, force: true });
}
