// Korax2Web live board: spoken announcements in German by the browser's own speech synthesis,
// behind a switch that is off until the viewer turns it on (kept in this browser). It only
// compares what the board has received (the 'board' event of #live, one for each answer of
// /api/live): a faster race best lap, another leader of the standings, a run that has ended.
// The first answer after loading is only the starting point: nothing of it is said.
'use strict';

(function () {
  const live = document.getElementById('live');
  const toggle = document.getElementById('announce');
  if (!live || !toggle) return;
  const synth = window.speechSynthesis;
  if (!synth || !window.SpeechSynthesisUtterance) return; // the switch stays hidden

  const storageKey = 'korax2web.ansagen';
  const box = document.getElementById('announce-on');
  const blocked = document.getElementById('announce-blocked');
  const maxQueued = 3;
  // A text that waited longer than this is news no more.
  const staleMs = 20000;

  function stored() {
    try { return localStorage.getItem(storageKey) === 'an'; } catch (e) { return false; }
  }
  function store(on) {
    try { localStorage.setItem(storageKey, on ? 'an' : 'aus'); } catch (e) { /* kept for this page only */ }
  }

  toggle.hidden = false;
  box.checked = stored();
  box.addEventListener('change', function () {
    store(box.checked);
    blocked.hidden = true;
    if (!box.checked) {
      queue.length = 0;
      synth.cancel();
    }
  });

  // Waiting texts, oldest first; a newer text of the same kind replaces the waiting one.
  const queue = [];

  function say(kind, text) {
    if (!box.checked) return;
    for (let i = queue.length - 1; i >= 0; --i) if (queue[i].kind === kind) queue.splice(i, 1);
    queue.push({ kind: kind, text: text, at: Date.now() });
    while (queue.length > maxQueued) queue.shift();
    pump();
  }

  // The browser's own queue holds at most the text being spoken, so that ours can drop what
  // went stale meanwhile.
  function pump() {
    if (!box.checked || synth.speaking || synth.pending) return;
    while (queue.length && Date.now() - queue[0].at > staleMs) queue.shift();
    const next = queue.shift();
    if (!next) return;
    const u = new SpeechSynthesisUtterance(next.text);
    u.lang = 'de-DE';
    u.onend = pump;
    u.onerror = function (e) {
      // Browsers speak only after the viewer has touched the page once (after a reload too).
      if (e && e.error === 'not-allowed') blocked.hidden = false;
      pump();
    };
    synth.speak(u);
  }
  setInterval(pump, 1000);
  ['pointerdown', 'keydown'].forEach(function (t) {
    document.addEventListener(t, function () { blocked.hidden = true; }, true);
  });

  // A lap time as it is said, rounded as the board writes it: "4,8 Sekunden", "1 Minute 2,35 Sekunden".
  function spokenTime(v) {
    const ms = window.KoraxFormat.thousandths(v);
    if (ms === null) return String(v);
    const minutes = Math.floor(ms / 60000);
    const rest = ((ms % 60000) / 1000).toFixed(3).replace(/\.?0+$/, '').replace('.', ',');
    const head = minutes ? minutes + (minutes === 1 ? ' Minute' : ' Minuten') : '';
    if (minutes && rest === '0') return head;
    return (head ? head + ' ' : '') + rest + ' Sekunden';
  }

  function runKey(d) {
    return d.race_id + '/' + d.heat + '/' + d.run;
  }
  function lapKey(b) {
    return b ? [b.heat, b.run, b.lane, b.lap, b.time].join('/') : '';
  }
  function leaderOf(d) {
    const s = d.standings[0];
    return s && Number(s.laps) > 0 ? s.driver : null;
  }

  let seen = null;      // the answer compared against
  let endSaid = null;   // the run whose end was said

  // The run's end comes from the file (the results written after it, the race finished, or
  // laps of the next run), not from the board's guess after a long pause: a caution on the
  // track is no end of the run.
  function runEnded(before, d) {
    if (before.heat === null || before.phase !== 'run') return null;
    if (runKey(before) !== runKey(d) || d.phase === 'between_runs' || d.phase === 'finished') return before;
    return null;
  }

  function compare(before, d) {
    const ended = runEnded(before, d);
    const endText = ended && runKey(ended) !== endSaid ? 'Lauf ' + ended.run + ' beendet' : null;
    if (endText) endSaid = runKey(ended);
    const runChanged = ended && runKey(ended) !== runKey(d);
    if (endText && runChanged) say('end', endText);

    const was = before.best_lap, now = d.best_lap;
    if (was && now && lapKey(was) !== lapKey(now) && Number(now.time) < Number(was.time))
      say('best', 'Neue schnellste Runde: ' + now.driver + ', ' + spokenTime(now.time));

    const leader = leaderOf(d), formerLeader = leaderOf(before);
    if (d.phase === 'finished') {
      if (before.phase !== 'finished')
        say('finish', (endText && !runChanged ? endText + '. ' : '') + 'Rennen beendet' +
          (leader ? ', Sieger: ' + leader : ''));
      return;
    }
    if (leader && formerLeader && leader !== formerLeader) say('leader', 'Neuer Führender: ' + leader);
    if (endText && !runChanged) say('end', endText);
  }

  live.addEventListener('board', function (e) {
    const d = e.detail;
    if (!d || d.error) return;
    if (seen && seen.race_id === d.race_id) compare(seen, d);
    seen = d;
  });
})();
