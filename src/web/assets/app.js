// Korax2Web pages: the archive's filter and the live board. Database texts only ever go into
// textContent, never into markup.
'use strict';

(function () {
  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  }
  // Every figure in the pages' one form (format.js).
  const F = window.KoraxFormat;
  // A lap time in its column's form ('seconds' or 'minutes').
  function duration(v, form) {
    return F.lapTime(v, form);
  }
  function plain(v) {
    return v === null || v === undefined ? '' : String(v).trim();
  }

  // Archive: a changed choice filters at once.
  const filter = document.querySelector('form.filter');
  if (filter) {
    filter.querySelectorAll('select').forEach(function (s) {
      s.addEventListener('change', function () { filter.submit(); });
    });
  }

  const live = document.getElementById('live');
  if (!live) return;

  // ?ansicht=tv: the board alone, without the navigation.
  if (new URLSearchParams(location.search).get('ansicht') === 'tv') document.body.classList.add('tv');

  let etag = null;
  let last = null;
  let source = null;
  let pollTimer = null;
  let receivedAt = 0;   // when the current answer came
  let lapsSeenAt = 0;   // when the race's lap count last grew here
  // A run counts as ended here when no lap came for longer than its longest lap and this
  // margin, before the results say so.
  const idleMargin = 10;

  function setOnline(on) {
    document.getElementById('offline').hidden = on;
    live.dataset.state = on ? 'online' : 'offline';
  }

  function flash(node) {
    node.classList.remove('flash');
    void node.offsetWidth; // restart the animation
    node.classList.add('flash');
  }

  function lapsText(v) {
    return F.laps(v);
  }
  function clockText(sec) {
    return F.runClock(sec);
  }
  function badge(lane) {
    return el('span', 'badge spur' + lane, lane);
  }
  function gapText(l, leader, form) {
    if (l.position === 1 || l.laps === 0 && leader.laps === 0) return '–';
    if (l.gap > 0) return '−' + F.count(l.gap) + ' Rd.';
    return l.gap_seconds === null ? '–' : F.gap(l.gap_seconds, form);
  }
  function runText(d) {
    if (d.heat === null) return '';
    return 'Durchgang ' + plain(d.heat) + ' · Lauf ' + plain(d.run) + (d.runs ? ' von ' + d.runs : '');
  }
  // The phase as the room sees it: a run without a lap for too long has ended.
  function phaseOf(d) {
    if (d.phase === 'run' && lapsSeenAt && Date.now() - lapsSeenAt > (Number(d.longest_lap) + idleMargin) * 1000)
      return 'between_runs';
    return d.phase;
  }

  function showMessage(text) {
    const m = document.getElementById('message');
    m.textContent = text || '';
    m.hidden = !text;
  }

  function renderLineUp(d, phase) {
    const box = document.getElementById('lineup');
    const list = document.getElementById('lineup-list');
    const show = (phase === 'line_up' || phase === 'between_runs') && d.line_up.length > 0;
    box.hidden = !show;
    if (!show) return;
    document.getElementById('lineup-title').textContent =
      phase === 'line_up' ? 'Aufstellung' : 'Nächster Lauf';
    list.replaceChildren.apply(list, d.line_up.map(function (l) {
      const li = el('li');
      if (l.lane !== null) li.appendChild(badge(l.lane));
      li.appendChild(el('span', 'driver', l.driver));
      if (plain(l.car)) li.appendChild(el('span', 'car', l.car));
      return li;
    }));
  }

  function renderPodium(d, phase) {
    const podium = document.getElementById('podium');
    podium.hidden = phase !== 'finished' || d.standings.length === 0;
    if (podium.hidden) return;
    podium.replaceChildren.apply(podium, d.standings.slice(0, 3).map(function (s) {
      const li = el('li', 'step');
      li.appendChild(el('span', 'podium-place', plain(s.place) + '.'));
      li.appendChild(el('span', 'driver', s.driver));
      li.appendChild(el('span', 'podium-laps', lapsText(s.laps) + ' Runden'));
      return li;
    }));
  }

  function renderBoard(d, phase) {
    const table = document.getElementById('run-board');
    table.hidden = !(phase === 'run' || phase === 'between_runs') || d.lanes.length === 0;
    const sameRun = last && last.race_id === d.race_id && plain(last.heat) === plain(d.heat) &&
      plain(last.run) === plain(d.run);
    const oldBest = {};
    if (sameRun) last.lanes.forEach(function (l) { oldBest[l.lane] = l.best_lap; });
    const board = document.getElementById('board');
    const leader = d.lanes[0];
    // One form for each column: minutes for all once one time needs them.
    const form = (key) => F.lapFormOf(d.lanes.map(function (l) { return l[key]; }));
    const lastForm = form('last_lap'), bestForm = form('best_lap'), gapForm = form('gap_seconds');
    board.replaceChildren.apply(board, d.lanes.map(function (l) {
      const tr = el('tr');
      tr.dataset.lane = l.lane;
      tr.appendChild(el('td', 'num pos', l.position));
      const lane = el('td', 'lane-no');
      lane.appendChild(badge(l.lane));
      tr.appendChild(lane);
      tr.appendChild(el('td', 'driver', l.driver));
      tr.appendChild(el('td', 'num laps', lapsText(l.laps)));
      tr.appendChild(el('td', 'num last-lap', duration(l.last_lap, lastForm)));
      const best = el('td', 'num best-lap', duration(l.best_lap, bestForm));
      tr.appendChild(best);
      tr.appendChild(el('td', 'num gap hide-narrow', gapText(l, leader, gapForm)));
      if (sameRun && l.best_lap !== null && oldBest[l.lane] !== undefined && l.best_lap !== oldBest[l.lane])
        flash(best);
      return tr;
    }));
  }

  function renderHead(d, phase) {
    document.getElementById('race-name').textContent =
      d.race ? plain(d.race.name) || 'Rennen ' + d.race_id : 'Kein Rennen';
    document.getElementById('stand').textContent = 'Stand: ' + (F.timeOfDay(d.changed_at) || '–');
    const texts = {
      no_race: 'Kein Rennen in der Datenbank',
      line_up: 'Angesetzt – noch keine Runde',
      run: runText(d),
      between_runs: 'Lauf ' + plain(d.run) + ' beendet' + (d.runs ? ' (von ' + d.runs + ')' : ''),
      finished: 'Rennen beendet – kein Rennen läuft',
      aborted: 'Abgebrochen (ohne Wertung) – kein Rennen läuft',
    };
    document.getElementById('run').textContent = texts[phase] || '';
    showMessage(phase === 'no_race' ? 'Sobald ein Rennen angelegt ist, erscheint es hier.' : '');
    document.getElementById('standings-title').textContent =
      phase === 'finished' ? 'Ergebnis' : d.standings_are_results ? 'Stand nach dem Lauf' : 'Stand des Rennens';
  }

  function tick() {
    const d = last;
    const clock = document.getElementById('clock');
    const left = document.getElementById('clock-left');
    if (!d || d.error || d.phase !== 'run' || phaseOf(d) !== 'run') {
      clock.textContent = '';
      left.textContent = '';
      if (d && !d.error && phaseOf(d) !== live.dataset.phase) render(d, true);
      return;
    }
    let driven = 0;
    d.lanes.forEach(function (l) { driven = Math.max(driven, Number(l.time) || 0); });
    const elapsed = driven + (Date.now() - receivedAt) / 1000;
    clock.textContent = clockText(elapsed);
    left.textContent = d.run_length ? 'noch ' + clockText(d.run_length - elapsed) : '';
  }

  function render(d, again) {
    if (d.error) {
      document.getElementById('race-name').textContent = 'Live';
      document.getElementById('run').textContent = '';
      showMessage(d.error);
      document.getElementById('board').replaceChildren();
      document.getElementById('standings').replaceChildren();
      document.getElementById('best').textContent = '';
      last = d;
      return;
    }
    if (!again) {
      receivedAt = Date.now();
      if (!last || last.error || last.race_id !== d.race_id || last.lap_rows !== d.lap_rows) lapsSeenAt = receivedAt;
    }
    const phase = phaseOf(d);
    live.dataset.phase = phase;
    renderHead(d, phase);
    renderBoard(d, phase);
    renderLineUp(d, phase);
    renderPodium(d, phase);

    const best = document.getElementById('best');
    if (d.best_lap) {
      best.textContent = 'Schnellste Runde des Rennens: ' + F.lapTimeWithUnit(d.best_lap.time) + ' – ' +
        plain(d.best_lap.driver) + ' (Spur ' + plain(d.best_lap.lane) + ', Lauf ' + plain(d.best_lap.run) + ')';
      if (!again && last && last.race_id === d.race_id && last.best_lap && last.best_lap.time !== d.best_lap.time)
        flash(best);
    } else {
      best.textContent = '';
    }

    // The lap-time chart of the run, drawn by the server for each version of the file.
    const chart = document.getElementById('lap-chart');
    if (chart && d.version && (!last || last.version !== d.version))
      chart.src = '/live/rundenzeiten.svg?v=' + encodeURIComponent(d.version);

    const standings = document.getElementById('standings');
    standings.replaceChildren.apply(standings, d.standings.map(function (s) {
      const tr = el('tr');
      tr.appendChild(el('td', 'num', plain(s.place)));
      tr.appendChild(el('td', 'driver', s.driver));
      tr.appendChild(el('td', 'num', lapsText(s.laps)));
      tr.appendChild(el('td', 'num', F.total(s.time)));
      return tr;
    }));
    last = d;
    tick();
    // For the spoken announcements (announce.js), which compare the answers as they come.
    live.dispatchEvent(new CustomEvent('board', { detail: d }));
  }

  function poll() {
    const headers = etag ? { 'If-None-Match': etag } : {};
    fetch('/api/live', { headers: headers, cache: 'no-store' }).then(function (r) {
      setOnline(true);
      if (r.status === 304) return null;
      if (r.ok) etag = r.headers.get('ETag');
      return r.json();
    }).then(function (d) {
      if (d) render(d);
      // A stream that gave up for good (not the browser's own retrying) is opened anew.
      if (source && source.readyState === EventSource.CLOSED) openSource();
    }).catch(function () {
      setOnline(false);
    });
  }

  function startPolling() {
    if (!pollTimer) pollTimer = setInterval(poll, 1000);
  }
  function stopPolling() {
    if (pollTimer) clearInterval(pollTimer);
    pollTimer = null;
  }

  function openSource() {
    if (source) source.close();
    source = new EventSource('/api/events');
    source.onopen = function () { setOnline(true); stopPolling(); poll(); };
    source.onmessage = function (e) {
      try { render(JSON.parse(e.data)); } catch (err) { /* a broken message: the next one comes */ }
    };
    source.onerror = function () {
      // The browser reconnects by itself; until then the page asks as well.
      if (source.readyState !== EventSource.OPEN) setOnline(false);
      startPolling();
    };
  }

  poll();
  setInterval(tick, 1000);
  if (window.EventSource) openSource();
  else startPolling();
})();
