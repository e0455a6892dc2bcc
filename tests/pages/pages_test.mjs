// The pages in real headless Chromium: the archive, race pages, the live page and the share
// page render without console errors and load nothing from outside the server; the live page's
// lap counts grow without a reload while a writer adds laps; stopping the server shows
// "Verbindung unterbrochen", starting it again resumes.
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { promisify } from 'node:util';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

const run = promisify(execFile);
const opts = h.args();
const { dir, settings } = h.workspace();
let server;
let browser;

const { step } = h;

async function lapCounts(page) {
  return page.$$eval('#board tr', (rows) => rows.map((r) => Number(r.querySelector('.laps').textContent)));
}

async function waitFor(what, check, ms = 10000) {
  const until = Date.now() + ms;
  for (;;) {
    if (await check()) return;
    if (Date.now() > until) throw new Error('timed out: ' + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

try {
  const db = h.makeDatabase(opts.livedb, dir, 6);
  server = await h.startServer(opts.cli, db, settings);
  browser = await h.launchBrowser(join(dir, 'profile'));

  for (const [path, text] of [['/', 'Rennarchiv'], ['/rennen/17', 'Wertung'], ['/rennen/20', 'Stintübersicht'],
    ['/teilen', 'Teilen'], ['/?jahr=2018', 'Club Cup'], ['/gibtsnicht', 'Nicht gefunden']]) {
    step('renders ' + path);
    const { page, problems } = await h.watchedPage(browser, server.origin);
    const response = await page.goto(server.origin + path, { waitUntil: 'networkidle0' });
    assert.equal(response.status(), path === '/gibtsnicht' ? 404 : 200);
    const body = await page.$eval('body', (b) => b.innerText);
    assert.ok(body.includes(text), `${path} shows ${text}`);
    // The hostile names stay text: no element came from them.
    assert.equal(await page.$$eval('script', (s) => s.filter((x) => !x.src).length), 0, 'no inline script');
    const expectedErrors = path === '/gibtsnicht' ? 1 : 0; // the 404 itself
    assert.equal(problems.length, expectedErrors, problems.join('\n'));
    await page.close();
  }

  step('live page fills from the API and the stream');
  const { page, problems } = await h.watchedPage(browser, server.origin);
  await page.goto(server.origin + '/live', { waitUntil: 'networkidle2' }).catch(() => {});
  await waitFor('board', async () => (await lapCounts(page)).length === 3);
  const before = await lapCounts(page);
  assert.deepEqual(before, [2, 1, 0], 'by position: lane 2, lane 1, lane 3');
  assert.ok((await page.$eval('#stand', (e) => e.textContent)).match(/^Stand: \d\d:\d\d$/));
  assert.equal(await page.$eval('#board tr[data-lane="1"] .badge', (b) => getComputedStyle(b).backgroundColor),
    'rgb(255, 214, 0)', 'lane 1 in the pages\' own yellow for the default Farbe1');
  assert.equal(await page.$eval('#run', (e) => e.textContent), 'Durchgang 2 · Lauf 2 von 3');
  await page.evaluate(() => { window.notReloaded = true; });
  assert.deepEqual(problems, []);

  step('lap counts grow while the writer adds laps, and the lap-time chart with them');
  const chartOf = () => page.$eval('#lap-chart', (i) => i.src);
  const chartBefore = await chartOf();
  await run(opts.livedb, ['write', dir, '1', '5', '300']);
  await waitFor('laps grown', async () => (await lapCounts(page))[0] === 2 + 4 * 5, 10000);
  await waitFor('chart drawn anew', async () => (await chartOf()) !== chartBefore &&
    page.$eval('#lap-chart', (i) => i.complete && i.naturalWidth > 0));
  assert.equal(await page.evaluate(() => window.notReloaded), true, 'no reload');
  assert.deepEqual(problems, [], problems.join('\n'));

  step('stopping the server shows "Verbindung unterbrochen"');
  const stopped = await h.stopServer(server);
  assert.equal(stopped.code, 0, 'clean exit on SIGTERM');
  assert.ok(server.output().includes('Server beendet.'));
  await waitFor('offline shown', () => page.$eval('#offline', (e) => !e.hidden && e.textContent === 'Verbindung unterbrochen'));

  step('starting it again resumes');
  server = await h.startServer(opts.cli, db, settings, `127.0.0.1:${server.port}`);
  await waitFor('online again', () => page.$eval('#offline', (e) => e.hidden), 8000);
  assert.equal((await lapCounts(page))[0], 22);
  assert.equal(await page.evaluate(() => window.notReloaded), true, 'still no reload');
  console.log('ok');
} finally {
  if (browser) await browser.close();
  if (server) await h.stopServer(server).catch(() => {});
  h.cleanup(dir);
}
