// The statistics' pages and charts in real headless Chromium: the driver list, a driver page,
// each season's standings, the track list, a track page and the race page with its charts render
// without console errors or outside requests; every figure on a driver, standings and track page
// is explained; the live page shows the lap-time chart of the run. Every link of the server's
// pages answers, and every page writes its dates, times and counts in the one form of the
// pages. Then `site` twice (the second run writes nothing), and the export opened from file://
// with every link resolving, fragments included.
import { execFile } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

const run = promisify(execFile);
const opts = h.args();
const { dir, settings } = h.workspace();
let server;
let browser;

const { step } = h;

// The page's links, scripts, style sheets and images, as absolute addresses.
function linksOf(page) {
  return page.$$eval('a[href], link[href], script[src], img[src]', (els) => els.map((e) => e.href || e.src));
}

// Every chart the page shows: an inline <svg> with a <title>, or an image of one with its text,
// drawn at a size (an image once it has loaded).
async function charts(page) {
  // Images load when they come into view: each shown one is scrolled to and waited for.
  await page.evaluate(async () => {
    for (const img of document.querySelectorAll('main img')) {
      if (img.offsetHeight === 0) continue;
      img.scrollIntoView();
      const until = Date.now() + 5000;
      while (!(img.complete && img.naturalWidth > 0) && Date.now() < until) await new Promise((r) => setTimeout(r, 50));
    }
  });
  return page.$$eval('main svg, main img', (els) => els.map((e) => {
    const r = e.getBoundingClientRect();
    const title = e.tagName === 'IMG' ? e.alt : e.querySelector('title')?.textContent;
    const loaded = e.tagName !== 'IMG' || (e.complete && e.naturalWidth > 0);
    return { title: title || '', width: loaded ? r.width : 0, height: loaded ? r.height : 0 };
  }));
}

// What on the page is not in the pages' one form: a date other than TT.MM.JJJJ, a time of day
// with seconds, a count of five digits and more without grouping, a hyphen for a minus, a
// column of lap times that mixes "59,306" and "1:00,583".
function formProblems(page) {
  return page.evaluate(() => {
    const bad = [];
    const text = document.querySelector('main').innerText;
    for (const [m] of text.matchAll(/\b\d{4}[-./]\d\d[-./]\d\d\b|\b\d\d?\/\d\d?\/\d{2,4}\b/g)) bad.push('date ' + m);
    for (const [m] of text.matchAll(/(?<![\d:])\d\d?:\d\d:\d\d(?![\d,])/g)) bad.push('clock ' + m);
    for (const [m] of text.matchAll(/(?<![\d.,:])\d{5,}(?![\d.,:])/g)) bad.push('count ' + m);
    for (const table of document.querySelectorAll('main table')) {
      const rows = [...(table.tBodies[0]?.rows || [])].map((r) => [...r.cells].map((c) => c.textContent.trim()));
      for (const cell of rows.flat()) if (/^-\d/.test(cell)) bad.push('hyphen ' + cell);
      for (let c = 0; c < (rows[0] || []).length; c++) {
        const column = rows.map((r) => r[c] || '');
        if (column.some((t) => /^−?\d\d?,\d{3}$/.test(t)) && column.some((t) => /^−?\d+:\d\d,\d{3}$/.test(t)))
          bad.push('mixed column: ' + column.join(' '));
      }
    }
    return bad;
  });
}

// Visits every page reachable from the start, each once; `check(url)` tells whether a link that
// is no page resolves. Fails on console errors, outside requests and unresolved links. Gives the
// pages visited.
async function crawl(start, origin, isPage, check) {
  const seen = new Set([start]);
  const queue = [start];
  const pages = [];
  while (queue.length) {
    const url = queue.shift();
    const { page, problems } = await h.watchedPage(browser, origin);
    const response = await page.goto(url, { waitUntil: 'load' });
    if (response) assert.ok([200, 304].includes(response.status()), `${url}: ${response.status()}`);
    pages.push(url);
    assert.deepEqual(await formProblems(page), [], `${url}: figures not in the pages' form`);
    for (const link of await linksOf(page)) {
      const [target, fragment] = link.split('#');
      if (!target.startsWith(origin)) continue; // mailto: and the like; none are expected
      if (fragment) {
        // A fragment names an element of the page it points to.
        const other = target === url.split('#')[0] ? page : null;
        if (other) assert.ok(await page.$('#' + fragment), `${url} links to a missing #${fragment}`);
      }
      if (seen.has(target)) continue;
      seen.add(target);
      if (isPage(target)) queue.push(target);
      else assert.ok(await check(target), `${url} links to ${target}, which does not resolve`);
    }
    assert.deepEqual(problems, [], `${url}: ${problems.join('\n')}`);
    await page.close();
  }
  return pages;
}

try {
  const db = h.makeDatabase(opts.livedb, dir, 1);
  server = await h.startServer(opts.cli, db, settings);
  browser = await h.launchBrowser(join(dir, 'profile'));

  for (const [path, text, minCharts] of [
    ['/fahrer', 'Jürgen Müller', 0],
    ['/fahrer/J%C3%BCRGEN%20M%C3%BCLLER', 'Persönliche Bestzeiten', 1],
    ['/fahrer/%3Cscript%3Ealert(1)%3C%2Fscript%3E', '<script>alert(1)</script>', 1],
    ['/wertung/2018', 'Wertung 2018', 0],
    // The season's one race is under way (the race program holds the file): no points yet.
    ['/wertung/2019', 'Keine Ergebnisse in diesem Jahr', 0],
    ['/bahnen', '"},{"x":1', 0],
    ['/bahnen/holzbahn', 'Rekordverlauf', 0],
    ['/rennen/20', 'Saubere Runden je Fahrer', 3],
  ]) {
    step('renders ' + path);
    const { page, problems } = await h.watchedPage(browser, server.origin);
    const response = await page.goto(server.origin + path, { waitUntil: 'networkidle0' });
    assert.equal(response.status(), 200, path);
    assert.ok((await page.$eval('main', (m) => m.innerText)).includes(text), `${path} shows ${text}`);
    assert.equal(await page.$$eval('script', (s) => s.filter((x) => !x.src).length), 0, 'no inline script');
    const shown = await charts(page);
    const drawn = shown.filter((c) => c.width > 0 && c.height > 0);
    assert.ok(drawn.length >= minCharts, `${path}: ${drawn.length} charts drawn`);
    for (const c of drawn) assert.ok(c.title.length > 0, `${path}: a chart without title`);
    assert.deepEqual(problems, [], problems.join('\n'));
    await page.close();
  }

  step('every figure of the driver, standings and track pages is explained');
  for (const path of ['/fahrer/J%C3%BCRGEN%20M%C3%BCLLER', '/wertung/2018', '/bahnen/holzbahn']) {
    const { page } = await h.watchedPage(browser, server.origin);
    await page.goto(server.origin + path, { waitUntil: 'load' });
    // Names, races and dates speak for themselves; every other column has a title on its
    // header or a line in the legend under its table.
    const unexplained = await page.$$eval('main table', (tables) => tables.flatMap((t) => {
      const legend = t.closest('.scroll').nextElementSibling;
      const named = legend && legend.matches('ul.legend')
        ? [...legend.querySelectorAll('li > b')].map((b) => b.textContent) : [];
      return [...t.querySelectorAll('thead th')]
        .filter((th) => !['Fahrer', 'Rennen', 'Bahn', 'Datum', 'Auto', 'vom'].includes(th.textContent))
        .filter((th) => !th.title.trim() && !named.includes(th.textContent))
        .map((th) => th.textContent);
    }));
    assert.deepEqual(unexplained, [], path);
    assert.ok(await page.$$eval('main table', (t) => t.length) >= 1, path);
    await page.close();
  }

  step('the race page shows one run at a time, the chosen one by its link');
  {
    const { page, problems } = await h.watchedPage(browser, server.origin);
    await page.goto(server.origin + '/rennen/20', { waitUntil: 'networkidle0' });
    const visible = () => page.$$eval('.run-charts', (s) => s.filter((x) => x.offsetHeight > 0).map((x) => x.id));
    assert.deepEqual(await visible(), ['lauf-1-1']);
    await page.click('a[href="#lauf-2-2"]');
    assert.deepEqual(await visible(), ['lauf-2-2']);
    assert.deepEqual(problems, []);
    await page.close();
  }

  step('the live page draws the lap-time chart of the run');
  {
    const { page, problems } = await h.watchedPage(browser, server.origin);
    await page.goto(server.origin + '/live', { waitUntil: 'networkidle2' }).catch(() => {});
    await page.waitForFunction(() => {
      const img = document.getElementById('lap-chart');
      return img && img.complete && img.naturalWidth > 0 && img.src.includes('?v=');
    }, { timeout: 10000 });
    assert.deepEqual(problems, [], problems.join('\n'));
    await page.close();
  }

  step('every link of the server\'s pages answers');
  const served = await crawl(server.origin + '/', server.origin,
    (u) => !/\.(csv|htm|srt|svg|css|js)(\?|$)/.test(u) && !u.includes('/live') && !u.includes('/teilen'),
    async (u) => (await fetch(u)).status === 200);
  assert.ok(served.length > 10, `${served.length} pages`);
  assert.ok(served.includes(server.origin + '/bahnen'), 'the track list is linked');

  step('site, twice: the second run writes nothing');
  const out = join(dir, 'site');
  const env = { ...process.env, KORAX2WEB_SETTINGS_DIR: settings };
  const first = await run(opts.cli, ['--db', db, 'site', '--out', out], { env });
  assert.match(first.stdout, /^\d+ Dateien geschrieben, 0 Dateien unverändert gelassen/);
  const second = await run(opts.cli, ['--db', db, 'site', '--out', out], { env });
  assert.match(second.stdout, /^0 Dateien geschrieben, \d+ Dateien unverändert gelassen/);

  step('the export from file:// with every link resolving');
  const root = pathToFileURL(out).href;
  const exported = await crawl(root + '/index.html', root, (u) => u.endsWith('.html'),
    async (u) => existsSync(fileURLToPath(u)));
  assert.ok(exported.length > 10, `${exported.length} pages`);

  step('the exported track list links every track page, and the crawl reached each');
  {
    const tracks = readdirSync(join(out, 'bahnen')).filter((f) => f.endsWith('.html'))
      .map((f) => root + '/bahnen/' + f).sort();
    assert.ok(tracks.length >= 2, `${tracks.length} track pages`);
    const { page } = await h.watchedPage(browser, root);
    await page.goto(root + '/bahnen.html', { waitUntil: 'load' });
    const linked = (await linksOf(page)).filter((u) => u.startsWith(root + '/bahnen/'));
    assert.deepEqual([...new Set(linked)].sort(), tracks);
    for (const t of tracks) assert.ok(exported.includes(t), `${t} not reached`);
    await page.close();
  }
  console.log('ok');
} finally {
  if (browser) await browser.close();
  if (server) await h.stopServer(server).catch(() => {});
  h.cleanup(dir);
}
