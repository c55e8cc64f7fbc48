// The page side of the web backend, placed ahead of the compiled module (--pre-js). The
// C++ files reach it through EM_JS as KalvernPage; everything here is inert where there
// is no document (the unit tests under node), so the same module runs in both places.
//
// Forms are canvases: the main form fills the window, other forms keep their own size,
// centred. Sizes are device pixels, so one canvas pixel is one screen pixel and the page
// never scales the picture, but to shrink a form that is larger than the screen (smoothly);
// where the CSS size cannot land on whole device pixels the scaling it does is
// nearest-pixel (image-rendering), never smoothed.
var KalvernPage = (function () {
  'use strict';
  const hasPage = typeof document !== 'undefined' && typeof window !== 'undefined';
  const forms = new Map();  // handle -> {canvas, ctx, full, w, h, image}
  let zTop = 1;
  let waker = null;

  function dpr() { return (hasPage && window.devicePixelRatio) || 1; }

  // ---- waiting (the message loop sleeps here between passes) ------------------------
  function wake() {
    const w = waker;
    waker = null;
    if (w) w();
  }

  // Once the page has said the game stopped, its loop waits for good: it must not play on
  // under that message (its sound runs dry by itself).
  let halted = false;
  function halt() {
    halted = true;
    waker = null;
    keepAwake(false);
  }

  // Resolves on the next event posted from the page, or after timeoutMs (< 0: never).
  function waitEvent(timeoutMs) {
    if (halted) return new Promise(() => {});
    return new Promise(resolve => {
      let timer = 0;
      waker = () => { if (timer) clearTimeout(timer); resolve(); };
      if (timeoutMs >= 0) timer = setTimeout(() => { waker = null; resolve(); }, timeoutMs);
    });
  }

  // Resolves at the next animation frame; a chance to refill the sound comes first.
  let frames = 0;
  function waitFrame() {
    if (halted) return new Promise(() => {});
    ++frames;
    return new Promise(resolve => requestAnimationFrame(() => {
      audioChance();
      resolve();
    }));
  }

  // ---- forms -----------------------------------------------------------------------
  function layout(f) {
    const c = f.canvas;
    const ratio = dpr();
    if (f.full) {
      c.style.left = '0px';
      c.style.top = '0px';
      c.style.width = '100vw';
      c.style.height = '100vh';
    } else {
      // A screen too small for the form shows all of it, scaled down as far as needed with
      // its aspect kept; smoothed there, as dropping pixels would break up thin lines.
      const fit = f.w > 0 && f.h > 0 ? Math.min(1, window.innerWidth * ratio / f.w, window.innerHeight * ratio / f.h) : 1;
      const cssW = f.w * fit / ratio, cssH = f.h * fit / ratio;
      c.style.imageRendering = fit < 1 ? 'auto' : 'pixelated';
      c.style.width = cssW + 'px';
      c.style.height = cssH + 'px';
      c.style.left = Math.round((window.innerWidth - cssW) / 2) + 'px';
      c.style.top = Math.round((window.innerHeight - cssH) / 2) + 'px';
      if (c.width !== f.w) c.width = f.w;
      if (c.height !== f.h) c.height = f.h;
    }
  }

  // The main canvas's backing store follows its box in device pixels; a change is
  // reported to the form as a resize (which presents the frame again at the new size).
  function fitFull(f, report) {
    let w = f.deviceW, h = f.deviceH;
    if (!(w > 0 && h > 0)) {
      const ratio = dpr();
      w = Math.round(window.innerWidth * ratio);
      h = Math.round(window.innerHeight * ratio);
    }
    if (w === f.canvas.width && h === f.canvas.height && w === f.w && h === f.h) return;
    f.canvas.width = w;
    f.canvas.height = h;
    f.w = w;
    f.h = h;
    f.image = null;
    if (report) Module['_kalvern_web_resized'](f.handle, w, h), wake();
  }

  function formCreate(handle) {
    if (!hasPage) return;
    const c = document.createElement('canvas');
    c.id = 'kalvern-form-' + handle;
    c.className = 'kalvern-form';
    c.style.position = 'fixed';
    c.style.display = 'none';
    c.style.imageRendering = 'pixelated';
    c.width = 1;
    c.height = 1;
    document.body.appendChild(c);
    const f = {handle, canvas: c, ctx: null, full: false, w: 0, h: 0, image: null,
               deviceW: 0, deviceH: 0, observer: null};
    // Clicks and touches count where they land, in device pixels of the canvas. A finger
    // is a click where it lands (a tap closes the splash) and a touch point for as long
    // as it stays down; it keeps to this canvas until it lifts.
    const place = e => {
      const r = c.getBoundingClientRect();
      return [Math.floor((e.clientX - r.left) * c.width / (r.width || 1)),
              Math.floor((e.clientY - r.top) * c.height / (r.height || 1))];
    };
    const touch = (e, phase) => {
      if (e.pointerType === 'mouse') return false;
      const [x, y] = place(e);
      Module['_kalvern_web_touch'](handle, e.pointerId, x, y, phase);
      wake();
      return true;
    };
    c.addEventListener('pointerdown', e => {
      const [x, y] = place(e);
      if (e.pointerType === 'mouse') {
        if (e.button !== 0) return;
      } else {
        e.preventDefault();  // no mouse events made up after it, no text selection
        try { c.setPointerCapture(e.pointerId); } catch (err) {}
        touch(e, 0);
      }
      Module['_kalvern_web_click'](handle, x, y);
      wake();
    });
    c.addEventListener('pointermove', e => touch(e, 1));
    for (const type of ['pointerup', 'pointercancel']) c.addEventListener(type, e => touch(e, 2));
    c.addEventListener('contextmenu', e => e.preventDefault());
    forms.set(handle, f);
  }

  function formDestroy(handle) {
    const f = forms.get(handle);
    if (!f) return;
    if (f.observer) f.observer.disconnect();
    f.canvas.remove();
    forms.delete(handle);
    // A program with no window left has ended; one that opens its next window at once
    // (the splash gives way to the main window) has not.
    if (forms.size === 0) setTimeout(() => { if (forms.size === 0) ended(); }, 0);
  }

  // Shows a form: full-window (the main form) or w x h device pixels, centred; above
  // every form shown before it.
  function formShow(handle, full, w, h) {
    const f = forms.get(handle);
    if (!f) return;
    f.full = !!full;
    f.canvas.style.zIndex = String(++zTop);
    f.canvas.style.display = 'block';
    if (f.full) {
      keepAwake(true);
      layout(f);
      if (!f.observer && typeof ResizeObserver !== 'undefined') {
        f.observer = new ResizeObserver(entries => {
          const e = entries[entries.length - 1];
          // The browser's own count of device pixels is exact where the ratio is not a
          // whole number; where it disagrees with the ratio by more than rounding (a
          // browser emulating another ratio reports the real screen's) the ratio wins.
          const box = e.devicePixelContentBoxSize && e.devicePixelContentBoxSize[0];
          const ratio = dpr();
          const w = Math.round(e.contentRect.width * ratio), h = Math.round(e.contentRect.height * ratio);
          if (box && Math.abs(box.inlineSize - w) <= 1 && Math.abs(box.blockSize - h) <= 1) {
            f.deviceW = box.inlineSize;
            f.deviceH = box.blockSize;
          } else {
            f.deviceW = w;
            f.deviceH = h;
          }
          fitFull(f, true);
        });
        try {
          f.observer.observe(f.canvas, {box: 'device-pixel-content-box'});
        } catch (err) {
          f.observer.observe(f.canvas);
        }
      }
      fitFull(f, false);
    } else {
      f.w = w;
      f.h = h;
      f.image = null;
      layout(f);
    }
  }

  function formHide(handle) {
    const f = forms.get(handle);
    if (f) f.canvas.style.display = 'none';
  }

  function formWidth(handle) { const f = forms.get(handle); return f ? f.w : 0; }
  function formHeight(handle) { const f = forms.get(handle); return f ? f.h : 0; }

  function setTitle(text) { if (hasPage) document.title = text; }

  // The page's icon from RGBA pixels in the module's memory.
  function setIcon(ptr, w, h) {
    if (!hasPage) return;
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const img = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, w * h * 4).slice(), w, h);
    c.getContext('2d').putImageData(img, 0, 0);
    let link = document.querySelector('link[rel="icon"]');
    if (!link) {
      link = document.createElement('link');
      link.rel = 'icon';
      document.head.appendChild(link);
    }
    link.href = c.toDataURL('image/png');
  }

  // Puts the rw x rh rectangle at (x, y) of the window's picture (w x h RGBA pixels at ptr
  // in the module's memory) on its canvas. The ImageData is a view on that memory, kept
  // while neither the memory nor the picture's place and size change, so a steady frame
  // makes no new objects.
  function putRect(handle, ptr, w, h, x, y, rw, rh) {
    const f = forms.get(handle);
    if (!f || w <= 0 || h <= 0) return 0;
    if (!f.ctx) f.ctx = f.canvas.getContext('2d', {alpha: false});
    if (!f.ctx) return 0;
    let img = f.image;
    if (!img || img.ptr !== ptr || img.w !== w || img.h !== h || img.buffer !== HEAPU8.buffer) {
      img = f.image = {ptr, w, h, buffer: HEAPU8.buffer,
                       data: new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, w * h * 4), w, h)};
    }
    f.ctx.putImageData(img.data, 0, 0, x, y, rw, rh);
    return 1;
  }

  // ---- text ------------------------------------------------------------------------
  let textCanvas = null, textCtx = null;
  function textContext() {
    if (!hasPage) return null;
    if (!textCtx) {
      textCanvas = document.createElement('canvas');
      textCtx = textCanvas.getContext('2d', {willReadFrequently: true});
    }
    return textCtx;
  }

  // Measures one line: returns [width, height, ascent] in pixels, or null without a page.
  function measureText(text, font) {
    const ctx = textContext();
    if (!ctx) return null;
    ctx.font = font;
    const m = ctx.measureText(text);
    const ascent = Math.ceil(m.fontBoundingBoxAscent !== undefined ? m.fontBoundingBoxAscent : m.actualBoundingBoxAscent);
    const descent = Math.ceil(m.fontBoundingBoxDescent !== undefined ? m.fontBoundingBoxDescent : m.actualBoundingBoxDescent);
    return [Math.ceil(m.width), ascent + descent, ascent];
  }

  // Draws the line in white and writes its coverage (0..255 per pixel, row by row) to
  // w x h bytes at ptr.
  function renderTextCoverage(text, font, ptr, w, h, ascent) {
    const ctx = textContext();
    if (!ctx || w <= 0 || h <= 0) return 0;
    if (textCanvas.width < w) textCanvas.width = w;
    if (textCanvas.height < h) textCanvas.height = h;
    ctx.clearRect(0, 0, textCanvas.width, textCanvas.height);
    ctx.font = font;
    ctx.fillStyle = '#ffffff';
    ctx.textBaseline = 'alphabetic';
    ctx.fillText(text, 0, ascent);
    const px = ctx.getImageData(0, 0, w, h).data;
    for (let i = 0, n = w * h; i < n; ++i) HEAPU8[ptr + i] = px[i * 4 + 3];
    return 1;
  }

  // ---- sound -----------------------------------------------------------------------
  // The worklet plays the buffers it is sent back to back and sends each one back once
  // played; with none queued it plays silence, and counts it as starved once the stream has
  // begun (before its first buffer, after a reset and once closed it is simply idle). It
  // runs on the browser's audio thread, at the stream's own rate; the browser resamples.
  function workletMain() {
    class KalvernOut extends AudioWorkletProcessor {
      constructor() {
        super();
        this.queue = [];
        this.pos = 0;
        this.closed = false;
        this.streaming = false;
        this.starved = 0;
        this.played = 0;
        this.quanta = 0;
        this.port.onmessage = e => {
          const m = e.data;
          if (m.type === 'buf') {
            this.queue.push(m);
            this.streaming = true;
          } else if (m.type === 'reset') {
            for (const b of this.queue) this.port.postMessage({type: 'drop', data: b.data}, [b.data.buffer]);
            this.queue = [];
            this.pos = 0;
            this.streaming = false;
          } else if (m.type === 'close') {
            this.closed = true;
            this.streaming = false;
          }
        };
      }
      stats(type, extra) {
        return Object.assign({type, starved: this.starved, played: this.played, time: currentTime}, extra);
      }
      process(inputs, outputs) {
        const out = outputs[0][0];
        let i = 0;
        while (i < out.length && this.queue.length > 0) {
          const b = this.queue[0];
          const src = b.data;
          const n = Math.min(out.length - i, src.length - this.pos);
          for (let k = 0; k < n; ++k) out[i + k] = src[this.pos + k] / 32768;
          i += n;
          this.pos += n;
          this.played += n;
          if (this.pos >= src.length) {
            this.queue.shift();
            this.pos = 0;
            this.port.postMessage(this.stats('done', {gen: b.gen, data: src}), [src.buffer]);
          }
        }
        if (i < out.length && this.streaming) this.starved += out.length - i;
        for (; i < out.length; ++i) out[i] = 0;
        // Now and then, so the page's counts stay current while nothing is played.
        if (++this.quanta % 64 === 0) this.port.postMessage(this.stats('stats'));
        return !this.closed;
      }
    }
    registerProcessor('kalvern-out', KalvernOut);
  }

  // The transport. The program keeps its own queue of four buffers; when the main thread
  // runs late (a long frame, reports held up behind other work) that is not enough, so the
  // transport can hold more: it reports a buffer played as soon as it has copied it, for up
  // to `cover` buffers the worklet has not yet played, and the program refills at once. The
  // cover follows the longest recent wait between chances to refill (every animation frame
  // and every report) and rises after any starving; while frames come on time it is zero,
  // and the sound is as late as the program's own queue makes it, no more.
  const BufferSamples = 512, GameBuffers = 4;  // the program's own queue
  const MaxCover = 24;
  const devices = new Map();  // handle -> device
  const totals = {starved: 0, played: 0};  // of devices already closed
  let workletUrl = null;
  // What the worklet has played, in order, when the page was opened with ?capture: the
  // stream as the game made it, before the browser resamples it. For tests and listening:
  // it keeps everything (2.6 MB a minute).
  const capture = {on: false, chunks: [], samples: 0};
  if (hasPage && typeof location !== 'undefined') {
    try { capture.on = new URLSearchParams(location.search).has('capture'); } catch (err) {}
  }

  // Audio starts only after a user gesture: every key press, click and touch resumes a
  // suspended context. Listening in the capture phase, beside the game's own handlers,
  // leaves the key itself to the game.
  function resumeAll() {
    for (const d of devices.values())
      if (d.ctx.state === 'suspended') d.ctx.resume().catch(() => {});
  }
  if (hasPage) {
    for (const type of ['keydown', 'mousedown', 'pointerdown', 'pointerup', 'touchstart', 'touchend'])
      window.addEventListener(type, resumeAll, {capture: true, passive: true});
  }

  // Opens an output for mono 16-bit samples at rate; false when the browser offers no
  // audio worklet (an insecure page, no audio at all).
  function audioOpen(handle, rate, channels) {
    if (!hasPage) return 0;
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC || channels !== 1) return 0;
    let ctx;
    try {
      ctx = new AC({sampleRate: rate, latencyHint: 'interactive'});
    } catch (err) {
      return 0;
    }
    if (!ctx.audioWorklet) {
      ctx.close().catch(() => {});
      return 0;
    }
    const d = {handle, ctx, rate, node: null, pending: [], pool: [], lens: [], closed: false, gen: -1,
               posted: 0, reported: 0, done: 0, cover: 0, lastChance: 0, peakWait: 0, peakAt: 0,
               starveFloor: 0, starveAt: 0, starved: 0, played: 0, coverSum: 0, coverN: 0};
    devices.set(handle, d);
    if (!workletUrl) {
      const src = '(' + workletMain.toString() + ')();';
      workletUrl = URL.createObjectURL(new Blob([src], {type: 'application/javascript'}));
    }
    ctx.audioWorklet.addModule(workletUrl).then(() => {
      if (d.closed) return;
      const node = new AudioWorkletNode(ctx, 'kalvern-out',
                                        {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1]});
      node.port.onmessage = e => fromWorklet(d, e.data);
      node.connect(ctx.destination);
      d.node = node;
      for (const m of d.pending) node.port.postMessage(m, [m.data.buffer]);
      d.pending = [];
    }).catch(() => {});  // a worklet that cannot start leaves the game silent
    return 1;
  }

  // Reports the oldest chunk not yet reported, with its length, so the program knows how
  // far the stream has played.
  function report(d) {
    ++d.reported;
    Module['_kalvern_web_audio_played'](d.handle, d.gen, d.lens.shift());
  }

  // A wait of the main thread's, between two chances to refill or of a report held up.
  function longWait(d, wait, now) {
    // A wait of seconds is a hidden tab or a stopped program: no cover could bridge it.
    if (wait < 500 && wait > d.peakWait) { d.peakWait = wait; d.peakAt = now; }
  }

  // A chance to refill: report what the cover allows. Each report may post the next
  // buffer at once, which the loop then covers in turn.
  function refill(d, now) {
    longWait(d, now - d.lastChance, now);
    d.lastChance = now;
    // The longest wait is kept for ten seconds, then let go of slowly.
    if (now - d.peakAt > 10000) { d.peakWait *= 0.9; d.peakAt = now - 9000; }
    if (now - d.starveAt > 30000) d.starveFloor = 0;
    // Enough queued to outlast the longest wait by half again, one buffer playing meanwhile.
    const need = Math.ceil((d.peakWait * 1.5 / 1000 * d.rate + BufferSamples) / BufferSamples) - GameBuffers;
    d.cover = Math.min(MaxCover, Math.max(0, need, d.starveFloor));
    d.coverSum += d.cover;
    ++d.coverN;
    while (!d.closed && d.posted > d.reported && d.reported - d.done < d.cover) report(d);
  }

  function audioChance() {
    if (devices.size === 0) return;
    const now = performance.now();
    for (const d of devices.values()) refill(d, now);
  }

  function fromWorklet(d, m) {
    if (m.starved > d.starved) {
      d.starveFloor = Math.min(MaxCover, Math.max(d.starveFloor, d.cover) + 2);
      d.starveAt = performance.now();
    }
    d.starved = m.starved;
    d.played = m.played;
    if (m.type === 'stats') return;
    if (capture.on && m.type === 'done') {
      capture.chunks.push(m.data.slice());
      capture.samples += m.data.length;
    }
    d.pool.push(m.data);
    if (m.type !== 'done' || d.closed || m.gen !== d.gen) return;
    // A report that waited behind other work is a wait too.
    longWait(d, (d.ctx.currentTime - m.time) * 1000, performance.now());
    ++d.done;
    // Not reported early: it is reported now.
    if (d.done > d.reported) report(d);
    refill(d, performance.now());
  }

  // Copies count 16-bit samples at ptr to the worklet's queue, tagged with the device's
  // generation (a reset starts a new one, so a buffer played before it is not counted).
  function audioPost(handle, ptr, count, gen) {
    const d = devices.get(handle);
    if (!d) return;
    if (gen !== d.gen) {
      d.gen = gen;
      d.posted = d.reported = d.done = 0;
      d.lens = [];
    }
    ++d.posted;
    d.lens.push(count);
    let data = null;
    for (let i = 0; i < d.pool.length; ++i) {
      if (d.pool[i].length === count) { data = d.pool[i]; d.pool.splice(i, 1); break; }
    }
    if (!data) data = new Int16Array(count);
    data.set(new Int16Array(HEAPU8.buffer, ptr, count));
    const m = {type: 'buf', gen, data};
    if (d.node) d.node.port.postMessage(m, [data.buffer]);
    else d.pending.push(m);
  }

  function audioReset(handle) {
    const d = devices.get(handle);
    if (!d) return;
    for (const m of d.pending) d.pool.push(m.data);
    d.pending = [];
    d.gen = -1;
    d.posted = d.reported = d.done = 0;
    d.lens = [];
    if (d.node) d.node.port.postMessage({type: 'reset'});
  }

  function audioClose(handle) {
    const d = devices.get(handle);
    if (!d) return;
    d.closed = true;
    totals.starved += d.starved;
    totals.played += d.played;
    devices.delete(handle);
    if (d.node) {
      d.node.port.postMessage({type: 'close'});
      d.node.disconnect();
    }
    d.ctx.close().catch(() => {});
  }

  function audioTotals() {
    let starved = totals.starved, played = totals.played;
    for (const d of devices.values()) { starved += d.starved; played += d.played; }
    return {starved, played};
  }

  if (hasPage) {
    window.addEventListener('resize', () => {
      for (const f of forms.values()) {
        if (f.canvas.style.display === 'none') continue;
        if (!f.full) layout(f);
        else if (!f.observer) fitFull(f, true);
      }
    });
  }

  // ---- fullscreen, the screen and gamepads ---------------------------------------------
  // Fullscreen is the page's: the main canvas fills the viewport, so once the page covers
  // the screen the canvas does too and its resize observer reports the new size. Leaving
  // it (the same request, or the browser's own Esc) gives the window back as it was. The
  // pointer is hidden while the page is fullscreen, and a phone is asked to turn sideways.
  function isFullscreen() { return hasPage && document.fullscreenElement ? 1 : 0; }
  function setFullscreen(on) {
    if (!hasPage) return;
    const d = document;
    if (on && !d.fullscreenElement && d.documentElement.requestFullscreen)
      d.documentElement.requestFullscreen({navigationUI: 'hide'}).catch(() => {});
    else if (!on && d.fullscreenElement && d.exitFullscreen)
      d.exitFullscreen().catch(() => {});
  }
  let orientationAsked = null;
  if (hasPage) {
    document.addEventListener('fullscreenchange', () => {
      const full = !!document.fullscreenElement;
      document.documentElement.style.cursor = full ? 'none' : '';
      if (full && screen.orientation && screen.orientation.lock) {
        orientationAsked = 'landscape';
        screen.orientation.lock('landscape').catch(() => {});  // desktops refuse: no harm
      }
    });
  }

  // The screen stays awake while the game runs (the Screen Wake Lock, where the browser
  // has it). The browser lets go of it whenever the page is hidden, so it is asked for
  // again when the page shows.
  let wakeLock = null, wantAwake = false;
  function keepAwake(on) {
    wantAwake = on;
    if (!hasPage || !navigator.wakeLock) return;
    if (!on) {
      if (wakeLock) wakeLock.release().catch(() => {});
      wakeLock = null;
      return;
    }
    if (wakeLock || document.visibilityState !== 'visible') return;
    navigator.wakeLock.request('screen').then(lock => {
      if (!wantAwake) { lock.release().catch(() => {}); return; }
      wakeLock = lock;
      lock.addEventListener('release', () => { if (wakeLock === lock) wakeLock = null; });
    }, () => {});
  }
  if (hasPage) {
    document.addEventListener('visibilitychange', () => { if (wantAwake) keepAwake(true); });
  }

  // The index-th connected pad in the browser's standard layout, as 15 floats at ptr:
  // connected; d-pad left, right, up, down; A, B, X, Y, Start, Back; the left stick's x
  // and y; the left and right triggers. Pads the browser cannot lay out that way are left
  // alone.
  function readPad(index, ptr) {
    const out = HEAPF32.subarray(ptr >> 2, (ptr >> 2) + 15);
    out.fill(0);
    if (!hasPage || !navigator.getGamepads) return;
    let pads;
    try { pads = navigator.getGamepads(); } catch (err) { return; }
    let n = 0;
    for (const p of pads) {
      if (!p || !p.connected || p.mapping !== 'standard') continue;
      if (n++ !== index) continue;
      const b = i => (p.buttons[i] ? p.buttons[i].value || (p.buttons[i].pressed ? 1 : 0) : 0);
      out[0] = 1;
      [14, 15, 12, 13, 0, 1, 2, 3, 9, 8].forEach((i, k) => { out[1 + k] = p.buttons[i] && p.buttons[i].pressed ? 1 : 0; });
      out[11] = p.axes.length > 0 ? p.axes[0] : 0;
      out[12] = p.axes.length > 1 ? p.axes[1] : 0;
      out[13] = b(6);
      out[14] = b(7);
      return;
    }
  }

  // ---- the end of the program --------------------------------------------------------
  // Fullscreen is left and the screen may sleep; Enter or a tap starts the program anew by
  // loading the page again.
  const EndedText = 'The game has ended. Press Enter or tap to play again.';
  function ended() {
    if (!hasPage) return;
    keepAwake(false);
    setFullscreen(false);
    let p = document.getElementById('kalvern-status');
    if (!p) {
      p = document.createElement('p');
      p.id = 'kalvern-status';
      document.body.appendChild(p);
    }
    p.hidden = false;
    // After a recorded game played, the page says so (recordings.js) and the next game is
    // the page's own, without the recording its address named.
    const watched = typeof KalvernRecordings !== 'undefined' && KalvernRecordings.watching();
    p.dataset.state = watched ? 'replayed' : 'ended';
    if (!watched || !KalvernRecordings.sayEnd(p)) p.textContent = EndedText;
    const state = p.dataset.state;
    const again = e => {
      // A recording handed over since plays instead; the recordings' bar keeps its clicks.
      if (p.dataset.state !== state) return;
      if (typeof KalvernRecordings !== 'undefined' && KalvernRecordings.isBar(e.target)) return;
      if (watched) location.href = location.pathname;
      else location.reload();
    };
    window.addEventListener('keydown', e => {
      if (e.key === 'Enter' && !e.repeat && !e.altKey) again(e);
    });
    // A tap counts once the finger is up: a page reloaded under a finger still down would
    // never see that touch end.
    window.addEventListener('click', again);
  }

  // For tests and the curious: what the page knows about itself.
  const inspect = {
    audioStates: () => Array.from(devices.values(), d => d.ctx.state),
    audioRates: () => Array.from(devices.values(), d => d.ctx.sampleRate),
    captured: () => {
      const all = new Int16Array(capture.samples);
      let at = 0;
      for (const c of capture.chunks) { all.set(c, at); at += c.length; }
      return all;
    },
    capturedCount: () => capture.samples,
    frames: () => frames,
    // Samples the worklet filled with silence for want of data, and samples it played,
    // over every device so far.
    starvedSamples: () => audioTotals().starved,
    playedSamples: () => audioTotals().played,
    // The open device's cover beyond the program's queue (buffers: now, and the mean over
    // every chance), what the worklet holds, and the browser's own output latency.
    audioQueue: () => Array.from(devices.values(), d => ({
      cover: d.cover, meanCover: d.coverN ? d.coverSum / d.coverN : 0, queued: d.posted - d.done,
      baseLatency: d.ctx.baseLatency || 0, outputLatency: d.ctx.outputLatency || 0})),
    orientationAsked: () => orientationAsked,
    awake: () => !!wakeLock,
    fullscreen: () => !!document.fullscreenElement,
    forms: () => Array.from(forms.values(), f => ({handle: f.handle, full: f.full, w: f.w, h: f.h,
                                                   shown: f.canvas.style.display !== 'none'})),
  };
  if (hasPage) window.kalvern = inspect;

  return {hasPage, wake, waitEvent, waitFrame, formCreate, formDestroy, formShow, formHide,
          formWidth, formHeight, setTitle, setIcon, putRect, measureText, renderTextCoverage,
          audioOpen, audioPost, audioReset, audioClose, isFullscreen, setFullscreen, readPad,
          keepAwake, halt};
})();
