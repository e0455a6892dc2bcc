// Screenshots of /live on a TV (1920x1080) and a phone (360x740), of a race page on the phone
// and of the archive, into --out (default: the current folder), on --db FILE or else on the
// page test's database (its drivers named to break pages).
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import * as h from './harness.mjs';

const opts = h.args();
const out = opts.out || '.';
mkdirSync(out, { recursive: true });
const dir = h.tempDir();
const settings = join(dir, 'settings');
mkdirSync(settings);
let server;
let browser;
try {
  const db = opts.db || h.makeDatabase(opts.livedb, dir, 1);
  server = await h.startServer(opts.cli, db, settings);
  browser = await h.launchBrowser(join(dir, 'profile'));
  for (const [name, path, width, height] of [['live-1920x1080', '/live', 1920, 1080], ['live-360x740', '/live', 360, 740],
    ['rennen-360x740', opts.db ? '/rennen/' + opts.race : '/rennen/17', 360, 740], ['archiv-1920x1080', '/', 1920, 1080], ['teilen-360x740', '/teilen', 360, 740]]) {
    const page = await browser.newPage();
    await page.setViewport({ width, height, deviceScaleFactor: 1 });
    await page.goto(server.origin + path, { waitUntil: 'networkidle2' }).catch(() => {});
    if (path === '/live') await page.waitForSelector('#board tr', { timeout: 10000 });
    const file = join(out, name + '.png');
    await page.screenshot({ path: file });
    console.log(file);
    await page.close();
  }
} finally {
  if (browser) await browser.close();
  if (server) await h.stopServer(server);
  h.cleanup(dir);
}
