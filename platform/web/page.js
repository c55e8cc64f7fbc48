// The page side of the web backend, placed ahead of the compiled module (--pre-js). The
// C++ files reach it through EM_JS as KalvernPage; everything here is inert where there
// is no document (the unit tests under node), so the same module runs in both places.
//
// Forms are canvases: the main form fills the window, other forms keep their own size,
// centred. Sizes are device pixels, so one canvas pixel is one screen pixel and the page
// never scales the picture; where the CSS size cannot land on whole device pixels the
// scaling it does is nearest-pixel (image-rendering), never smoothed.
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

  // Resolves on the next event posted from the page, or after timeoutMs (< 0: never).
  function waitEvent(timeoutMs) {
    return new Promise(resolve => {
      let timer = 0;
      waker = () => { if (timer) clearTimeout(timer); resolve(); };
      if (timeoutMs >= 0) timer = setTimeout(() => { waker = null; resolve(); }, timeoutMs);
    });
  }

  // Resolves at the next animation frame.
  let frames = 0;
  function waitFrame() {
    ++frames;
    return new Promise(resolve => requestAnimationFrame(() => resolve()));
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
      const cssW = f.w / ratio, cssH = f.h / ratio;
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
    // Clicks count where they land, in device pixels of the canvas.
    c.addEventListener('mousedown', e => {
      if (e.button !== 0) return;
      const r = c.getBoundingClientRect();
      const x = Math.floor((e.clientX - r.left) * c.width / (r.width || 1));
      const y = Math.floor((e.clientY - r.top) * c.height / (r.height || 1));
      Module['_kalvern_web_click'](handle, x, y);
      wake();
    });
    c.addEventListener('contextmenu', e => e.preventDefault());
    forms.set(handle, f);
  }

  function formDestroy(handle) {
    const f = forms.get(handle);
    if (!f) return;
    if (f.observer) f.observer.disconnect();
    f.canvas.remove();
    forms.delete(handle);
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

  // Copies w x h RGBA pixels from the module's memory to (x, y) of the form's canvas.
  // The ImageData is a view on the module's memory, kept while neither the memory nor the
  // geometry changes, so a steady frame makes no new objects.
  function blit(handle, ptr, w, h, x, y) {
    const f = forms.get(handle);
    if (!f || w <= 0 || h <= 0) return 0;
    if (!f.ctx) f.ctx = f.canvas.getContext('2d', {alpha: false});
    if (!f.ctx) return 0;
    let img = f.image;
    if (!img || img.ptr !== ptr || img.w !== w || img.h !== h || img.buffer !== HEAPU8.buffer) {
      img = f.image = {ptr, w, h, buffer: HEAPU8.buffer,
                       data: new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, w * h * 4), w, h)};
    }
    f.ctx.putImageData(img.data, x, y);
    return 1;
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
  // played, so the module can refill it; with none queued it plays silence. It runs on
  // the browser's audio thread, at the stream's own rate; the browser resamples.
  function workletMain() {
    class KalvernOut extends AudioWorkletProcessor {
      constructor() {
        super();
        this.queue = [];
        this.pos = 0;
        this.closed = false;
        this.port.onmessage = e => {
          const m = e.data;
          if (m.type === 'buf') {
            this.queue.push(m);
          } else if (m.type === 'reset') {
            for (const b of this.queue) this.port.postMessage({type: 'drop', data: b.data}, [b.data.buffer]);
            this.queue = [];
            this.pos = 0;
          } else if (m.type === 'close') {
            this.closed = true;
          }
        };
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
          if (this.pos >= src.length) {
            this.queue.shift();
            this.pos = 0;
            this.port.postMessage({type: 'done', gen: b.gen, data: src}, [src.buffer]);
          }
        }
        for (; i < out.length; ++i) out[i] = 0;
        return !this.closed;
      }
    }
    registerProcessor('kalvern-out', KalvernOut);
  }

  const devices = new Map();  // handle -> device
  let workletUrl = null;
  // What the worklet has played, in order, when the page was opened with ?capture: the
  // stream as the game made it, before the browser resamples it. For tests and listening:
  // it keeps everything (2.6 MB a minute).
  const capture = {on: false, chunks: [], samples: 0};
  if (hasPage && typeof location !== 'undefined') {
    try { capture.on = new URLSearchParams(location.search).has('capture'); } catch (err) {}
  }

  // Audio starts only after a user gesture: every key press and click resumes a
  // suspended context. Listening in the capture phase, beside the game's own handlers,
  // leaves the key itself to the game.
  function resumeAll() {
    for (const d of devices.values())
      if (d.ctx.state === 'suspended') d.ctx.resume().catch(() => {});
  }
  if (hasPage) {
    for (const type of ['keydown', 'mousedown', 'pointerdown', 'touchstart'])
      window.addEventListener(type, resumeAll, {capture: true, passive: true});
  }

  // Opens an output for mono or stereo 16-bit samples at rate; false when the browser
  // offers no audio worklet (an insecure page, no audio at all).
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
    const d = {ctx, node: null, pending: [], pool: [], closed: false};
    devices.set(handle, d);
    if (!workletUrl) {
      const src = '(' + workletMain.toString() + ')();';
      workletUrl = URL.createObjectURL(new Blob([src], {type: 'application/javascript'}));
    }
    ctx.audioWorklet.addModule(workletUrl).then(() => {
      if (d.closed) return;
      const node = new AudioWorkletNode(ctx, 'kalvern-out',
                                        {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1]});
      node.port.onmessage = e => played(handle, d, e.data);
      node.connect(ctx.destination);
      d.node = node;
      for (const m of d.pending) node.port.postMessage(m, [m.data.buffer]);
      d.pending = [];
    }).catch(() => {});  // a worklet that cannot start leaves the game silent
    return 1;
  }

  function played(handle, d, m) {
    if (capture.on && m.type === 'done') {
      capture.chunks.push(m.data.slice());
      capture.samples += m.data.length;
    }
    d.pool.push(m.data);
    if (m.type === 'done' && !d.closed) Module['_kalvern_web_audio_played'](handle, m.gen);
  }

  // Sends count 16-bit samples at ptr to the worklet's queue, tagged with the device's
  // generation (a reset starts a new one, so a buffer played before it is not counted).
  function audioPost(handle, ptr, count, gen) {
    const d = devices.get(handle);
    if (!d) return;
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
    if (d.node) d.node.port.postMessage({type: 'reset'});
  }

  function audioClose(handle) {
    const d = devices.get(handle);
    if (!d) return;
    d.closed = true;
    devices.delete(handle);
    if (d.node) {
      d.node.port.postMessage({type: 'close'});
      d.node.disconnect();
    }
    d.ctx.close().catch(() => {});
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

  // ---- fullscreen and gamepads -------------------------------------------------------
  // Fullscreen is the page's: the main canvas fills the viewport, so once the page covers
  // the screen the canvas does too and its resize observer reports the new size. Leaving
  // it (the same request, or the browser's own Esc) gives the window back as it was. The
  // pointer is hidden while the page is fullscreen.
  function isFullscreen() { return hasPage && document.fullscreenElement ? 1 : 0; }
  function setFullscreen(on) {
    if (!hasPage) return;
    const d = document;
    if (on && !d.fullscreenElement && d.documentElement.requestFullscreen)
      d.documentElement.requestFullscreen({navigationUI: 'hide'}).catch(() => {});
    else if (!on && d.fullscreenElement && d.exitFullscreen)
      d.exitFullscreen().catch(() => {});
  }
  if (hasPage) {
    document.addEventListener('fullscreenchange', () => {
      document.documentElement.style.cursor = document.fullscreenElement ? 'none' : '';
    });
  }

  // Whether a connected pad in the browser's standard layout holds the virtual key: d-pad
  // or left stick past half its travel for Left and Right, A or the right trigger for Up
  // (fire), B, X or the left trigger for Down (the sweepcharge), Start for Enter. Pads
  // the browser cannot lay out that way are left alone.
  function padHeld(vk) {
    if (!hasPage || !navigator.getGamepads) return 0;
    let pads;
    try { pads = navigator.getGamepads(); } catch (err) { return 0; }
    for (const p of pads) {
      if (!p || !p.connected || p.mapping !== 'standard') continue;
      const pressed = i => !!(p.buttons[i] && p.buttons[i].pressed);
      const past = i => !!(p.buttons[i] && p.buttons[i].value > 0.5);
      const x = p.axes.length > 0 ? p.axes[0] : 0;
      let held = false;
      if (vk === 0x25) held = pressed(14) || x < -0.5;
      else if (vk === 0x27) held = pressed(15) || x > 0.5;
      else if (vk === 0x26) held = pressed(0) || past(7);
      else if (vk === 0x28) held = pressed(1) || pressed(2) || past(6);
      else if (vk === 0x0D) held = pressed(9);
      if (held) return 1;
    }
    return 0;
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
  function ended(text) {
    if (!hasPage) return;
    for (const f of forms.values()) f.canvas.style.display = 'none';
    let p = document.getElementById('kalvern-status');
    if (!p) {
      p = document.createElement('p');
      p.id = 'kalvern-status';
      document.body.appendChild(p);
    }
    p.textContent = text;
    p.hidden = false;
    p.dataset.state = 'ended';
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
    fullscreen: () => !!document.fullscreenElement,
    forms: () => Array.from(forms.values(), f => ({handle: f.handle, full: f.full, w: f.w, h: f.h,
                                                   shown: f.canvas.style.display !== 'none'})),
  };
  if (hasPage) window.kalvern = inspect;

  return {hasPage, wake, waitEvent, waitFrame, formCreate, formDestroy, formShow, formHide,
          formWidth, formHeight, setTitle, setIcon, blit, measureText, renderTextCoverage,
          audioOpen, audioPost, audioReset, audioClose, isFullscreen, setFullscreen, padHeld,
          ended, putRect, readPad};
})();
