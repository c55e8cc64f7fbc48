// When a key press goes into the game in the browser, where the game runs one pass per
// animation frame: the page is watched from inside, each animation frame's start and each
// present (putImageData) timed, and after each present the pixel on the ship lane's marked
// line read back. Lane steps (Right, then Left) are pressed at random phases of the frame;
// for each it reports in which animation frame after the key event the step was shown,
// and the time from the key event to that frame's start and to its present.
//
//   KALVERN_GEOMETRY=build/kalvern_geometry node bench/web/frame_input.js SITE [STEPS]
//
// SITE is a built site folder (index.html, kalvern.js, kalvern.wasm); KALVERN_GEOMETRY the
// native geometry tool, for the marked line's place in a 1024 x 768 page.
'use strict';
const path = require('path');
const {execFileSync} = require('child_process');
const web = require(path.join(__dirname, '../../tests/e2e/web/browser.js'));

const site = process.argv[2];
const steps = Number(process.argv[3] || 40);
if (!site || !(steps > 0)) {
  console.error('usage: node bench/web/frame_input.js SITE [STEPS]');
  process.exit(2);
}
const PerGame = 10;
const sleep = ms => new Promise(r => setTimeout(r, ms));
const [[x, y]] = execFileSync(process.env.KALVERN_GEOMETRY,
  ['--window', '1024', '768', 'marked', '1', '8', '0'], {encoding: 'utf8'})
  .trim().split('\n').map(l => l.split(/\s+/).map(Number));

// Installed before the page's own scripts: frames, presents and key events, timed.
function watch(px, py) {
  const log = window.__lat = {frames: [], keys: [], presents: []};
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = cb => raf(t => {
    log.frames.push(performance.now());
    cb(t);
  });
  window.addEventListener('keydown', e => {
    if (!e.repeat) log.keys.push({t: performance.now(), key: e.key, frame: log.frames.length});
  }, true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    if (this.canvas.width !== 1024 || this.canvas.height !== 768) return;
    const p = this.getImageData(px, py, 1, 1).data;
    const marked = Math.abs(p[0] - 255) < 40 && Math.abs(p[1] - 240) < 40 && Math.abs(p[2] - 120) < 40;
    log.presents.push({t: performance.now(), frame: log.frames.length, marked});
  };
}

(async () => {
  const {server, url} = await web.serve(site);
  const {browser, close} = await web.launch();
  try {
    const rows = [];
    let lost = 0;
    const intervals = [];
    // Short games, a fresh page each: a lost ship ends the steps of a game.
    for (let game = 0; rows.length < steps && game < 3 * Math.ceil(steps / PerGame); ++game) {
      const {page, peek} = await web.openPage(browser, 1024, 768);
      await page.evaluateOnNewDocument(watch, x, y);
      await page.goto(url);
      // Enter closes the splash, then starts a game: until the ship's lane is marked.
      const playing = () => { const p = window.__lat.presents; return p.length > 0 && p[p.length - 1].marked; };
      for (let t = 0; t < 20 && !(await peek(playing)); ++t) {
        await page.keyboard.press('Enter');
        await sleep(700);
      }
      for (let i = 0; i < PerGame; ++i) {
        const key = i % 2 ? 'ArrowLeft' : 'ArrowRight';
        await page.keyboard.down(key);
        await sleep(60);
        await page.keyboard.up(key);
        await sleep(120 + Math.random() * 17);  // random phases of the frame
      }
      const log = await peek(() => window.__lat);
      await page.close();
      intervals.push(...log.frames.slice(1).map((t, i) => t - log.frames[i]));
      for (const [i, k] of log.keys.filter(k => k.key.startsWith('Arrow')).entries()) {
        const want = i % 2 === 1;  // Right leaves the marked lane, Left comes back
        const before = log.presents.filter(p => p.t < k.t).pop();
        const shown = log.presents.find(p => p.t > k.t && p.marked === want);
        if (!before || before.marked === want || !shown || shown.t - k.t > 100) {
          ++lost;
          break;
        }
        rows.push({after: shown.frame - k.frame, toFrame: log.frames[shown.frame - 1] - k.t,
                   toPresent: shown.t - k.t});
      }
    }
    const sorted = a => [...a].sort((p, q) => p - q);
    const at = (a, q) => a[Math.min(a.length - 1, Math.ceil(q * a.length) - 1)];
    const fmt = a => { const s = sorted(a); return `median ${at(s, 0.5).toFixed(2)} ms, p90 ${at(s, 0.9).toFixed(2)} ms, max ${s[s.length - 1].toFixed(2)} ms`; };
    const counts = {};
    for (const r of rows) counts[r.after] = (counts[r.after] || 0) + 1;
    console.log(`${rows.length} steps seen (${lost} games ended by a step not seen), animation frame interval ${fmt(intervals)}`);
    console.log(`  shown in animation frame n after the key event: ${JSON.stringify(counts)}`);
    console.log(`  key event to that frame's start   ${fmt(rows.map(r => r.toFrame))}`);
    console.log(`  key event to its present          ${fmt(rows.map(r => r.toPresent))}`);
  } finally {
    await close();
    server.close();
  }
})().catch(e => { console.error(e); process.exit(1); });
