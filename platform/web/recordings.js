// Recorded games in the page, placed ahead of the compiled module after page.js (--pre-js);
// inert where there is no document (node, the verifier's worker). The program records every
// game and offers the recording when a game is lost and when it ends; the page keeps the
// last one offered and saves it as a download. A recording dropped on the page, chosen in
// its file picker, or named by ?replay=URL (a file of this site) is handed to the program,
// which reads it as the desktop reads a file and plays it as --replay does, or refuses it
// with the desktop's reason, shown here. verify(bytes) gives --verify's line, computed by
// the same program in a worker, so the page's own thread never waits for it.
var KalvernRecordings = (function () {
  'use strict';
  const hasPage = typeof document !== 'undefined' && typeof window !== 'undefined';
  let offered = null;  // {bytes, name, url}: the last recording the program offered
  let pending = null;  // {name, bytes}: handed over before the program could take it
  let programReady = false;
  let waiters = [];    // the program, waiting for a recording
  let watched = null;  // {name, line: Promise of the verify line}: the recording playing
  let bar = null, said = null, save = null, picker = null;

  function pad(n) { return String(n).padStart(2, '0'); }
  function fileName(d) {
    return `kalvern-${d.getFullYear()}${pad(d.getMonth() + 1)}${pad(d.getDate())}-` +
           `${pad(d.getHours())}${pad(d.getMinutes())}${pad(d.getSeconds())}.kvr`;
  }

  // The bar lies over the frame, so while a game runs it shows only when there is
  // something for the player (a recording to save, a line to read), until the next key
  // press or touch; when the program has ended it stays.
  function showBar() { if (bar) bar.hidden = false; }
  function programEnded() {
    const p = document.getElementById('kalvern-status');
    return !!p && (p.dataset.state === 'ended' || p.dataset.state === 'replayed');
  }

  // One line on the page, until the next.
  function say(text) {
    if (!bar) return;
    said.textContent = text;
    said.hidden = !text;
    if (text) showBar();
  }

  // The program offers its recording: the bytes at ptr are copied now, as they are.
  function offer(ptr, size) {
    if (!bar) return;
    const bytes = HEAPU8.slice(ptr, ptr + size);
    if (offered) URL.revokeObjectURL(offered.url);
    const name = fileName(new Date());
    offered = {bytes, name, url: URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}))};
    save.href = offered.url;
    save.download = name;
    save.hidden = false;
    showBar();
  }

  function recording() { return offered ? offered.bytes.slice() : null; }

  // --verify's line for the bytes, from a worker of its own: resolves to the line, or
  // rejects with the reason the bytes are not a recording.
  function verify(bytes) {
    return new Promise((resolve, reject) => {
      const copy = new Uint8Array(bytes);
      const worker = new Worker('verify_worker.js');
      worker.onmessage = e => {
        worker.terminate();
        if (e.data.line) resolve(e.data.line);
        else reject(new Error(e.data.error));
      };
      worker.onerror = e => {
        e.preventDefault();
        worker.terminate();
        reject(new Error(e.message || 'the verifier could not run'));
      };
      worker.postMessage(copy, [copy.buffer]);
    });
  }

  function cap() { return Module['_kalvern_page_recording_cap'](); }
  function tooLarge(name) { return `${name} is too large for a recording`; }

  // Hands a recording to the program: true when it takes it (and then plays it).
  function hand(name, bytes) {
    if (!programReady) {
      pending = {name, bytes};
      return true;
    }
    if (bytes.length > cap()) {
      say(tooLarge(name));
      return false;
    }
    const ptr = Module['_kalvern_page_recording_buffer'](bytes.length);
    HEAPU8.set(bytes, ptr);
    const refused = Module['_kalvern_page_recording']();
    if (refused) {
      say(`${name}: ${UTF8ToString(refused)}`);
      return false;
    }
    say('');
    watched = {name, line: verify(bytes)};
    watched.line.catch(() => {});  // said at the end, if it comes to that
    // A recording handed over after the end plays: the end's message goes.
    const p = document.getElementById('kalvern-status');
    if (p && (p.dataset.state === 'ended' || p.dataset.state === 'replayed')) {
      p.hidden = true;
      p.dataset.state = 'watching';
    }
    const w = waiters;
    waiters = [];
    for (const f of w) f();
    KalvernPage.wake();
    return true;
  }

  function handFile(file) {
    if (file.size > cap()) {
      say(tooLarge(file.name));
      return;
    }
    file.arrayBuffer().then(b => hand(file.name, new Uint8Array(b)),
                            () => say(`${file.name} could not be read`));
  }

  // The file ?replay= names, read no further than the cap; null (said) when it is not one
  // to play.
  async function fetchNamed(wanted) {
    let url;
    try { url = new URL(wanted, location.href); } catch (err) { url = null; }
    if (!url || url.origin !== location.origin) {
      say(`${wanted} is not a file of this site; only this site's recordings play here`);
      return null;
    }
    let r;
    try { r = await fetch(url.href, {credentials: 'same-origin'}); } catch (err) { r = null; }
    if (!r || !r.ok) {
      say(`${wanted} could not be loaded${r ? ` (${r.status})` : ''}`);
      return null;
    }
    if (new URL(r.url).origin !== location.origin) {
      say(`${wanted} is not a file of this site; only this site's recordings play here`);
      return null;
    }
    // A size said in advance is believed only to refuse early; what counts is what comes.
    const limit = cap();
    if (Number(r.headers.get('Content-Length')) > limit) {
      say(tooLarge(wanted));
      return null;
    }
    const bytes = new Uint8Array(await r.arrayBuffer());
    if (bytes.length > limit) {
      say(tooLarge(wanted));
      return null;
    }
    return {name: decodeURIComponent(url.pathname.split('/').pop() || wanted), bytes};
  }

  // The program can take recordings now: the one the address named goes first.
  function ready() {
    programReady = true;
    if (pending) {
      const p = pending;
      pending = null;
      hand(p.name, p.bytes);
    }
  }

  function waitTaken() { return new Promise(resolve => waiters.push(resolve)); }

  // The program has ended (page.js): after a recording played, the line it verifies to.
  // Returns false when a game had been played, which page.js says itself.
  function sayEnd(p) {
    if (!watched) return false;
    const w = watched;
    p.style.whiteSpace = 'pre-line';
    const show = line => {
      if (watched !== w || p.dataset.state !== 'replayed') return;
      p.dataset.line = line;
      p.textContent = `The recorded game ${w.name} has ended.\n${line}\nPress Enter or tap to play`;
    };
    showBar();
    show('(verifying…)');
    delete p.dataset.line;
    w.line.then(show, err => show(err.message));
    return true;
  }

  function isBar(target) { return !!(bar && target && bar.contains(target)); }

  if (hasPage) {
    // The program's lines on stderr are the player's to read too.
    Module['printErr'] = text => {
      console.warn(text);
      if (/^kalvern: /.test(text)) say(text.slice('kalvern: '.length));
    };
    bar = document.createElement('div');
    bar.id = 'kalvern-recordings';
    bar.hidden = true;
    Object.assign(bar.style, {position: 'fixed', right: '0', bottom: '0', zIndex: '2147483647',
      padding: '0.3em 0.7em',
      font: '14px sans-serif', color: '#9fe8ff', background: 'rgba(0, 0, 0, 0.6)'});
    said = document.createElement('span');
    said.id = 'kalvern-recordings-said';
    said.hidden = true;
    const watch = document.createElement('label');
    watch.textContent = 'Watch a recording…';
    watch.style.cursor = 'pointer';
    picker = document.createElement('input');
    picker.type = 'file';
    picker.accept = '.kvr';
    picker.hidden = true;
    picker.addEventListener('change', () => {
      const f = picker.files && picker.files[0];
      if (f) handFile(f);
      picker.value = '';
    });
    watch.appendChild(picker);
    save = document.createElement('a');
    save.id = 'kalvern-save';
    save.textContent = 'Save the last game';
    save.hidden = true;
    save.style.color = 'inherit';
    said.style.marginRight = '1em';
    save.style.marginLeft = '1em';
    bar.append(said, watch, save);
    // Keys stay the game's: nothing here keeps the focus after a click.
    for (const el of [watch, save]) {
      el.tabIndex = -1;
      el.addEventListener('click', () => setTimeout(() => el.blur(), 0));
    }
    document.body.appendChild(bar);
    const away = e => {
      if (isBar(e.target) || programEnded()) return;
      bar.hidden = true;
      said.hidden = true;  // read by now
    };
    for (const type of ['keydown', 'pointerdown'])
      window.addEventListener(type, away, {capture: true, passive: true});

    window.addEventListener('dragover', e => {
      e.preventDefault();
      if (e.dataTransfer) e.dataTransfer.dropEffect = 'copy';
    });
    window.addEventListener('drop', e => {
      e.preventDefault();
      const f = e.dataTransfer && e.dataTransfer.files && e.dataTransfer.files[0];
      if (f) handFile(f);
    });

    const named = new URLSearchParams(location.search).get('replay');
    if (named !== null) {
      // The program starts once the file is here (or refused), so a recording plays from
      // its first frame with no splash before it.
      Module['preRun'] = [].concat(Module['preRun'] || [], () => {
        addRunDependency('kalvern-replay');
        fetchNamed(named).then(r => { if (r) pending = r; }, err => say(String(err && err.message || err)))
          .finally(() => removeRunDependency('kalvern-replay'));
      });
    }
  }

  return {ready, waitTaken, offer, recording, verify, sayEnd, isBar,
          watching: () => watched && watched.name};
})();

if (KalvernRecordings && typeof window !== 'undefined' && window.kalvern) {
  window.kalvern.recording = KalvernRecordings.recording;
  window.kalvern.verify = KalvernRecordings.verify;
}
