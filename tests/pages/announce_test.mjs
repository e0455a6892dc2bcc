// The live board's spoken announcements in headless Chromium, with the browser's speech
// synthesis replaced by a recorder: switched on, the race's events are said in German as the
// writer drives the race on, and nothing of what stood on the board at loading; switched off
// (the default), nothing is said; behind a busy voice only the newest few texts wait;
// without speech synthesis the switch is not shown.
import { execFile, execFileSync } from 'node:child_process';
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

// Records what would be spoken, and finishes each text at once as a quick voice would.
function recordSpeech() {
  window.spoken = [];
  const synth = {
    speaking: false,
    pending: false,
    speak(u) {
      window.spoken.push({ text: u.text, lang: u.lang });
      if (window.slowVoice) synth.speaking = true; // until the test lets it finish
      else setTimeout(() => u.onend && u.onend(new Event('end')), 0);
    },
    cancel() {},
    getVoices() { return []; },
  };
  Object.defineProperty(window, 'speechSynthesis', { value: synth, configurable: true });
}

function withoutSpeech() {
  Object.defineProperty(window, 'speechSynthesis', { value: undefined, configurable: true });
}

// A page in a browser context of its own (its own localStorage), on the board once it is filled.
async function board(init) {
  const context = await browser.createBrowserContext();
  const { page, problems } = await h.watchedPage(context, server.origin);
  await page.evaluateOnNewDocument(init);
  await page.goto(server.origin + '/live', { waitUntil: 'networkidle2' }).catch(() => {});
  await page.waitForFunction(() => document.getElementById('live').dataset.phase === 'run', { timeout: 10000 });
  return { page, problems };
}

const switchShown = (page) => page.$eval('#announce', (e) => !e.hidden && e.offsetHeight > 0);
const switchedOn = (page) => page.$eval('#announce-on', (e) => e.checked);
const spoken = (page) => page.evaluate(() => window.spoken);

try {
  execFileSync(opts.livedb, ['announced', dir]);
  server = await h.startServer(opts.cli, join(dir, 'trakondatv1.mdb'), settings);
  browser = await h.launchBrowser(join(dir, 'profile'));

  step('without speech synthesis the switch is not shown');
  const mute = await board(withoutSpeech);
  assert.equal(await switchShown(mute.page), false);
  assert.deepEqual(mute.problems, [], mute.problems.join('\n'));

  step('the switch is off by default; switched on it stays on after a reload, which says nothing');
  const off = await board(recordSpeech);
  assert.equal(await switchShown(off.page), true);
  assert.equal(await switchedOn(off.page), false);
  const on = await board(recordSpeech);
  await on.page.click('#announce-on');
  await on.page.reload({ waitUntil: 'networkidle2' }).catch(() => {});
  await on.page.waitForFunction(() => document.getElementById('live').dataset.phase === 'run', { timeout: 10000 });
  assert.equal(await switchedOn(on.page), true);
  assert.deepEqual(await spoken(on.page), []);

  // A voice still busy with its first text while the race goes on.
  const slow = await board(recordSpeech);
  await slow.page.click('#announce-on');
  await slow.page.evaluate(() => { window.slowVoice = true; });

  step('the race driven on: its events are said once each, in German');
  await run(opts.livedb, ['write', dir, '1', '5', '1500']);
  const expected = [
    'Neue schnellste Runde: Bernd, 4,8 Sekunden',
    'Neuer Führender: Bernd',
    'Lauf 1 beendet',
    'Neuer Führender: Anna',
    'Lauf 2 beendet. Rennen beendet, Sieger: Anna',
  ];
  await on.page.waitForFunction((n) => window.spoken.length >= n, { timeout: 15000 }, expected.length)
    .catch(() => {});
  assert.deepEqual((await spoken(on.page)).map((s) => s.text), expected);
  assert.ok((await spoken(on.page)).every((s) => s.lang === 'de-DE'));
  assert.equal(await on.page.$eval('#live', (e) => e.dataset.phase), 'finished');

  step('behind a busy voice no flood: the older leader change gave way, the newest three texts follow');
  assert.deepEqual((await spoken(slow.page)).map((s) => s.text), expected.slice(0, 1));
  await slow.page.evaluate(() => { window.slowVoice = false; window.speechSynthesis.speaking = false; });
  await slow.page.waitForFunction((n) => window.spoken.length >= n, { timeout: 5000 }, 4).catch(() => {});
  assert.deepEqual((await spoken(slow.page)).map((s) => s.text), [expected[0], ...expected.slice(2)]);

  step('switched off, nothing was said');
  await off.page.waitForFunction(() => document.getElementById('live').dataset.phase === 'finished', { timeout: 10000 });
  assert.deepEqual(await spoken(off.page), []);
  assert.deepEqual(on.problems, [], on.problems.join('\n'));
  assert.deepEqual(off.problems, [], off.problems.join('\n'));
  assert.deepEqual(slow.problems, [], slow.problems.join('\n'));
  console.log('ok');
} finally {
  if (browser) await browser.close();
  if (server) await h.stopServer(server).catch(() => {});
  h.cleanup(dir);
}
