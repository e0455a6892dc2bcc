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
  function seconds(v) {
    if (v === null || v === undefined || v === '') return '';
    const n = Number(v);
    return isFinite(n) ? n.toFixed(3).replace('.', ',') : String(v);
  }
  // A driving time: seconds below a minute, else [h:]mm:ss,mmm.
  function duration(v) {
    const n = Number(v);
    if (!isFinite(n) || n < 60) return seconds(v);
    const ms = Math.round(n * 1000);
    const h = Math.floor(ms / 3600000), m = Math.floor(ms / 60000) % 60, s = Math.floor(ms / 1000) % 60;
    const two = (x) => String(x).padStart(2, '0');
    return (h ? h + ':' + two(m) : String(m)) + ':' + two(s) + ',' + String(ms % 1000).padStart(3, '0');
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

  let etag = null;
  let last = null;
  let source = null;
  let pollTimer = null;

  function setOnline(on) {
    document.getElementById('offline').hidden = on;
    live.dataset.state = on ? 'online' : 'offline';
  }

  function flash(node) {
    node.classList.remove('flash');
    void node.offsetWidth; // restart the animation
    node.classList.add('flash');
  }

  function render(d) {
    if (d.error) {
      document.getElementById('race-name').textContent = 'Live';
      document.getElementById('run').textContent = d.error;
      document.getElementById('board').replaceChildren();
      document.getElementById('standings').replaceChildren();
      document.getElementById('best').textContent = '';
      last = null;
      return;
    }
    const sameRun = last && last.race_id === d.race_id && plain(last.heat) === plain(d.heat) &&
      plain(last.run) === plain(d.run);
    const oldBest = {};
    if (sameRun) last.lanes.forEach(function (l) { oldBest[l.lane] = l.best_lap; });

    document.getElementById('race-name').textContent = d.race ? plain(d.race.name) || 'Live' : 'Kein Rennen';
    document.getElementById('stand').textContent = 'Stand: ' + String(d.changed_at || '').substr(11, 8);
    document.getElementById('run').textContent =
      d.heat === null ? 'Noch keine Runden' : 'Durchgang ' + plain(d.heat) + ', Lauf ' + plain(d.run);

    const board = document.getElementById('board');
    const rows = d.lanes.map(function (l) {
      const tr = el('tr', 'spur' + l.lane);
      tr.dataset.lane = l.lane;
      tr.appendChild(el('td', 'lane-no', l.lane));
      tr.appendChild(el('td', 'driver', l.driver));
      tr.appendChild(el('td', 'num laps', l.laps));
      tr.appendChild(el('td', 'num hide-narrow', seconds(l.last_lap)));
      const best = el('td', 'num best-lap', seconds(l.best_lap));
      tr.appendChild(best);
      tr.appendChild(el('td', 'num', l.gap === 0 ? '–' : '−' + l.gap));
      if (sameRun && l.best_lap !== null && oldBest[l.lane] !== undefined && l.best_lap !== oldBest[l.lane])
        flash(best);
      return tr;
    });
    board.replaceChildren.apply(board, rows);

    const best = document.getElementById('best');
    if (d.best_lap) {
      best.textContent = 'Schnellste Runde des Rennens: ' + seconds(d.best_lap.time) + ' s, ' +
        plain(d.best_lap.driver) + ' (Spur ' + plain(d.best_lap.lane) + ', Lauf ' + plain(d.best_lap.run) + ')';
      if (last && last.race_id === d.race_id && last.best_lap && last.best_lap.time !== d.best_lap.time) flash(best);
    } else {
      best.textContent = '';
    }

    const standings = document.getElementById('standings');
    standings.replaceChildren.apply(standings, d.standings.map(function (s, i) {
      const tr = el('tr');
      tr.appendChild(el('td', 'num', i + 1));
      tr.appendChild(el('td', null, s.driver));
      tr.appendChild(el('td', 'num', s.laps));
      tr.appendChild(el('td', 'num', duration(s.time)));
      return tr;
    }));
    last = d;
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
  if (window.EventSource) openSource();
  else startPolling();
})();
