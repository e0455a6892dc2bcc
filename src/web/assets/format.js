// Korax2Web pages: the one German form of each kind of figure, the same as the server writes
// on its pages (text/page_format.cpp does it there; both are checked against one table of
// cases). The live board writes its figures through these alone.
'use strict';

window.KoraxFormat = (function () {
  const MINUS = '\u2212';

  // v rounded to `decimals` places as whole units, halves away from zero on the number's decimal
  // form of 15 significant digits, as the server rounds: 5.9995 gives 6000 thousandths, though
  // the double nearest to it lies just below. Null for no number and for figures of 1e15 units
  // and more.
  function units(v, decimals) {
    if (v === null || v === undefined || v === '' || typeof v === 'boolean') return null;
    const n = Number(v);
    const scale = 10 ** decimals;
    if (!isFinite(n) || Math.abs(n) * scale >= 1e15) return null;
    const s = Math.abs(n).toPrecision(15);
    let u = 0;
    if (!s.includes('e')) { // below 1e-6 it rounds to nothing
      const [whole, fraction = ''] = s.split('.');
      const f = (fraction + '0'.repeat(decimals + 1)).slice(0, decimals + 1);
      u = Number(whole) * scale + Number(f.slice(0, decimals) || 0) + (f[decimals] >= '5' ? 1 : 0);
    }
    return n < 0 && u !== 0 ? -u : u;
  }

  function grouped(digits) {
    return digits.replace(/\B(?=(\d{3})+$)/g, '.');
  }
  function signed(negative, text) {
    return negative ? MINUS + text : text;
  }
  const two = (x) => String(x).padStart(2, '0');

  function count(v) {
    const n = Math.trunc(Number(v));
    if (v === null || v === undefined || v === '' || !isFinite(n)) return '';
    return signed(n < 0, grouped(String(Math.abs(n))));
  }
  function decimal(v, decimals) {
    const u = units(v, decimals);
    if (u === null) return v === null || v === undefined ? '' : String(v);
    const scale = 10 ** decimals, a = Math.abs(u);
    const whole = grouped(String(Math.floor(a / scale)));
    return signed(u < 0, decimals ? whole + ',' + String(a % scale).padStart(decimals, '0') : whole);
  }
  function percent(v) {
    return decimal(v, 1);
  }
  // Whole laps as counts, others with two decimals.
  function laps(v) {
    if (v === null || v === undefined || v === '') return '';
    return Number.isInteger(Number(v)) ? count(v) : decimal(v, 2);
  }

  // |ms| as 's,mmm', 'm:ss,mmm' or 'h:mm:ss,mmm'.
  function clock(ms, kind) {
    const a = Math.abs(ms);
    const s = Math.floor(a / 1000) % 60, m = Math.floor(a / 60000);
    const head = kind === 'seconds' ? String(Math.floor(a / 1000))
      : kind === 'minutes' ? m + ':' + two(s)
        : Math.floor(a / 3600000) + ':' + two(m % 60) + ':' + two(s);
    return head + ',' + String(a % 1000).padStart(3, '0');
  }

  // Lap times: 's,mmm' below a minute, 'm:ss,mmm' from one; a column takes the minute form for
  // every cell once one needs it.
  function lapFormFor(v) {
    const ms = units(v, 3);
    return ms !== null && Math.abs(ms) >= 60000 ? 'minutes' : 'seconds';
  }
  function lapFormOf(values) {
    return values.some((v) => lapFormFor(v) === 'minutes') ? 'minutes' : 'seconds';
  }
  function formFor(v, form) {
    return form === 'minutes' ? 'minutes' : lapFormFor(v);
  }
  function lapTime(v, form) {
    const ms = units(v, 3);
    return ms === null ? decimal(v, 3) : signed(ms < 0, clock(ms, formFor(v, form)));
  }
  // A gap with its sign: '+0,523', '−1:02,000'; '0,000' without one.
  function gap(v, form) {
    const ms = units(v, 3);
    if (ms === null) return decimal(v, 3);
    return (ms > 0 ? '+' : ms < 0 ? MINUS : '') + clock(ms, formFor(v, form));
  }
  // A lap time alone in a sentence: '5,247 s', '1:02,345 min'.
  function lapTimeWithUnit(v) {
    return lapTime(v) + (lapFormFor(v) === 'minutes' ? ' min' : ' s');
  }
  // A total: always hours, '0:01:00,500'.
  function total(v) {
    const ms = units(v, 3);
    return ms === null ? decimal(v, 3) : signed(ms < 0, clock(ms, 'hours'));
  }
  // The clock of a run under way: whole seconds, 'm:ss'.
  function runClock(sec) {
    const s = Math.max(0, Math.floor(sec));
    return Math.floor(s / 60) + ':' + two(s % 60);
  }

  // 'TT.MM.JJJJ' of a date text ('27.02.2014', '2014-02-27', '2014.02.27', a time after it
  // dropped); null for any other text.
  function date(text) {
    const t = String(text === null || text === undefined ? '' : text).trim();
    if (t.length < 10 || (t.length > 10 && t[10] !== ' ' && t[10] !== 'T')) return null;
    const head = t.slice(0, 10);
    let m = /^(\d\d)\.(\d\d)\.(\d{4})$/.exec(head), d, mo, y;
    if (m) [d, mo, y] = [m[1], m[2], m[3]];
    else if ((m = /^(\d{4})([-.])(\d\d)\2(\d\d)$/.exec(head))) [y, mo, d] = [m[1], m[3], m[4]];
    else return null;
    if (Number(mo) < 1 || Number(mo) > 12 || Number(d) < 1 || Number(d) > 31) return null;
    return d + '.' + mo + '.' + y;
  }
  // 'HH:MM' of a time text ('14:30', '9:05', '14:30:00', also behind a date:
  // '2027-01-01T23:05:17+01:00'); null for any other text.
  function timeOfDay(text) {
    let t = String(text === null || text === undefined ? '' : text).trim();
    if (t.length > 11 && (t[10] === 'T' || t[10] === ' ') && date(t.slice(0, 10))) t = t.slice(11);
    const m = /^(\d\d?):(\d\d)(?::\d\d(?:[.+\-Z].*)?)?$/.exec(t);
    if (!m || Number(m[1]) > 23 || Number(m[2]) > 59) return null;
    return two(m[1]) + ':' + m[2];
  }

  return { thousandths: v => units(v, 3), count, decimal, percent, laps, lapFormOf, lapTime, gap, lapTimeWithUnit, total, runClock, date, timeOfDay };
})();
