// The live board in each state of a race, in headless Chromium: what it shows, that it fits a
// TV of 1920x1080 and a laptop of 1280x720 without scrolling, and that a phone of 360 px keeps
// laps, last and best lap without sideways scrolling. Then the board's figures: its script
// against the table of cases the server's forms are tested on, and a board whose lap-time
// column reaches a minute.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

const opts = h.args();
const { dir, settings } = h.workspace();
let browser;
const servers = [];

const { step } = h;

async function shown(page, origin, path, width, height) {
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  await page.goto(origin + path, { waitUntil: 'networkidle2' }).catch(() => {});
  await page.waitForFunction(() => document.getElementById('live').dataset.phase !== '', { timeout: 10000 });
  return page.evaluate(() => ({
    phase: document.getElementById('live').dataset.phase,
    run: document.getElementById('run').textContent,
    height: document.documentElement.scrollHeight,
    width: document.documentElement.scrollWidth,
    viewport: [innerWidth, innerHeight],
    rows: document.querySelectorAll('#board tr').length,
    boardShown: document.getElementById('run-board').offsetHeight > 0,
    lineUp: [...document.querySelectorAll('#lineup:not([hidden]) li')].map((l) => l.textContent),
    podium: [...document.querySelectorAll('#podium:not([hidden]) .driver')].map((l) => l.textContent),
    standings: [...document.querySelectorAll('#standings tr')].map((r) => r.textContent),
    navShown: document.querySelector('body > header').offsetHeight > 0,
    columns: [...document.querySelectorAll('#board tr:first-child td')]
      .filter((c) => c.offsetWidth > 0 && c.getBoundingClientRect().right <= innerWidth).map((c) => c.className),
  }));
}

try {
  execFileSync(opts.livedb, ['states', dir], { stdio: 'inherit' });
  const running = h.makeDatabase(opts.livedb, join(dir, 'laeuft'), 1);
  browser = await h.launchBrowser(join(dir, 'profile'));
  const cases = [
    ['laeuft', running, 'run', (s) => { assert.equal(s.rows, 3); assert.ok(s.boardShown); assert.equal(s.run, 'Durchgang 2 · Lauf 2 von 3'); }],
    ['kein-rennen', null, 'no_race', (s) => { assert.equal(s.rows, 0); assert.ok(!s.boardShown); }],
    ['angesetzt', null, 'line_up', (s) => {
      assert.ok(!s.boardShown);
      assert.deepEqual(s.lineUp, ['1AnnaFerrari 312', '2BerndLotus 49']);
    }],
    ['zwischen-laeufen', null, 'between_runs', (s) => {
      assert.equal(s.run, 'Lauf 1 beendet (von 2)');
      assert.deepEqual(s.lineUp, ['1Bernd', '2Anna']);
      assert.deepEqual(s.standings, ['1Anna20:00:10,000', '2Bernd10:00:05,200']);
    }],
    ['beendet', null, 'finished', (s) => {
      assert.ok(!s.boardShown);
      assert.deepEqual(s.podium, ['Bernd', 'Anna']);
      assert.deepEqual(s.standings, ['1Bernd40:00:20,800', '2Anna30:00:15,000']);
    }],
    ['abgebrochen', null, 'aborted', (s) => {
      assert.deepEqual(s.standings, []);
      assert.deepEqual(s.podium, []);
      assert.ok(s.run.startsWith('Abgebrochen (ohne Wertung)'));
    }],
  ];
  for (const [name, db, phase, check] of cases) {
    const server = await h.startServer(opts.cli, db || join(dir, name, 'trakondatv1.mdb'), settings);
    servers.push(server);
    for (const [width, height, path] of [[1920, 1080, '/live'], [1280, 720, '/live'], [1920, 1080, '/live?ansicht=tv']]) {
      step(`${name} at ${width}x${height} ${path}`);
      const { page, problems } = await h.watchedPage(browser, server.origin);
      const s = await shown(page, server.origin, path, width, height);
      assert.equal(s.phase, phase);
      check(s);
      assert.ok(s.height <= height, `${name}: ${s.height} px tall in ${height}`);
      assert.ok(s.width <= width, `${name}: ${s.width} px wide in ${width}`);
      assert.equal(s.navShown, !path.includes('ansicht=tv'));
      assert.deepEqual(problems, [], problems.join('\n'));
      await page.close();
    }
    step(`${name} on a phone of 360 px`);
    const { page, problems } = await h.watchedPage(browser, server.origin);
    const s = await shown(page, server.origin, '/live', 360, 740);
    assert.ok(s.width <= 360, `${name}: ${s.width} px wide on a phone`);
    if (phase === 'run')
      for (const c of ['laps', 'last-lap', 'best-lap'])
        assert.ok(s.columns.some((k) => k.includes(c)), `${c} shown on a phone: ${s.columns}`);
    assert.deepEqual(problems, [], problems.join('\n'));
    await page.close();
  }

  step('the board\'s script writes every case of the forms\' table as the server does');
  {
    const cases = JSON.parse(readFileSync(new URL('../text/page_format_cases.json', import.meta.url), 'utf8'));
    const { page, problems } = await h.watchedPage(browser, servers[0].origin);
    await page.goto(servers[0].origin + '/live', { waitUntil: 'networkidle2' }).catch(() => {});
    const got = await page.evaluate((cases) => {
      const F = window.KoraxFormat;
      const forms = {
        lap: (v) => F.lapTime(v), lapMinutes: (v) => F.lapTime(v, 'minutes'), gap: (v) => F.gap(v),
        gapMinutes: (v) => F.gap(v, 'minutes'), lapWithUnit: F.lapTimeWithUnit, total: F.total,
        count: F.count, laps: F.laps, percent: F.percent, date: F.date, timeOfDay: F.timeOfDay,
        column: (v) => v.map((t) => F.lapTime(t, F.lapFormOf(v))),
      };
      return cases.map((c) => forms[c.form](c.in));
    }, cases);
    cases.forEach((c, i) => assert.deepEqual(got[i], c.out, `${c.form} ${JSON.stringify(c.in)}`));
    assert.deepEqual(problems, [], problems.join('\n'));
    await page.close();
  }

  step('a board whose lap times reach a minute writes each column in one form');
  {
    const origin = servers[0].origin;
    const d = await (await fetch(origin + '/api/live')).json();
    assert.equal(d.lanes.length, 3);
    [[59.306, 59.306, null], [60.583, 59.9995, 0.25], [null, null, null]].forEach(([last, best, gap], i) =>
      Object.assign(d.lanes[i], { last_lap: last, best_lap: best, gap: 0, gap_seconds: gap }));
    d.standings[0].time = 14363.299;
    d.best_lap.time = 59.306;
    const body = JSON.stringify(d);
    const { page, problems } = await h.watchedPage(browser, origin);
    await page.setRequestInterception(true);
    page.on('request', (r) => {
      if (r.url().includes('/api/live')) r.respond({ status: 200, contentType: 'application/json', body });
      else if (r.url().includes('/api/events'))
        r.respond({ status: 200, contentType: 'text/event-stream', body: 'retry: 600000\ndata: ' + body + '\n\n' });
      else r.continue();
    });
    await page.goto(origin + '/live', { waitUntil: 'networkidle2' }).catch(() => {});
    await page.waitForFunction(() => document.querySelectorAll('#board tr').length === 3, { timeout: 10000 });
    const cells = await page.evaluate(() => {
      const column = (c) => [...document.querySelectorAll('#board tr')].map((r) => r.querySelector(c).textContent);
      return { last: column('.last-lap'), best: column('.best-lap'), gap: column('.gap'),
        time: document.querySelector('#standings tr td:last-child').textContent,
        best_lap: document.getElementById('best').textContent };
    });
    assert.deepEqual(cells.last, ['0:59,306', '1:00,583', '']);
    assert.deepEqual(cells.best, ['0:59,306', '1:00,000', '']);
    assert.deepEqual(cells.gap.slice(0, 2), ['–', '+0,250']);
    assert.equal(cells.time, '3:59:23,299');
    assert.ok(cells.best_lap.startsWith('Schnellste Runde des Rennens: 59,306 s – '), cells.best_lap);
    assert.deepEqual(problems, [], problems.join('\n'));
    await page.close();
  }
  console.log('ok');
} finally {
  if (browser) await browser.close();
  for (const s of servers) await h.stopServer(s).catch(() => {});
  h.cleanup(dir);
}
