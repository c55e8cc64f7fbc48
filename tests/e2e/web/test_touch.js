// Touch play on a phone held sideways (844 x 390, touch emulated): a tap closes the splash;
// a tap shorter than a frame on the title starts a game; a finger held on another lane's
// rim brings the mark to that lane and its shots raise the score; a second finger uses a
// sweepcharge, once for the touch; the screen is kept awake meanwhile; after the end a tap
// plays again. Nothing is drawn over the frame for it.
'use strict';
const path = require('path');
const {run, waitFor, LoadMs} = require('./harness.js');
const {at, many, frame, Mark, laneReader} = require('./geometry.js');

const Size = [844, 390];
// The marked lines' core and glow: scaled down to a phone, a line of the core may fall
// between the pixels kept and leave only its glow.
const MarkGlow = [120, 110, 20], Score = [110, 230, 255], Zapper = [255, 110, 110];
const {lane: markedLane} = laneReader(Size, {marks: [[Mark, 40], [MarkGlow, 30]]});
const place = frame(Size);
// A box of the frame (canvas pixels) in screen pixels.
const box = (x0, y0, x1, y1) => [place.x + x0 * place.scale, place.y + y0 * place.scale,
                                 place.x + x1 * place.scale, place.y + y1 * place.scale].map(Math.round);
const ScoreBox = box(20, 5, 200, 50);
const ZapperBox = (() => {
  const [[x0, y0], [x1, y1]] = many(Size, [['text', 'zapper', 2, 7, 0, 0], ['text', 'zapper', 2, 7, 1, 2]]);
  return [x0 - 2, y0 - 2, x1 + 2, y1 + 2];
})();

// The pixels of a box near a colour, as one string: equal strings, equal pictures there.
function look(px, [x0, y0, x1, y1], rgb) {
  let s = '', n = 0;
  for (let y = y0; y <= y1; ++y)
    for (let x = x0; x <= x1; ++x) {
      const [r, g, b] = px.at(x, y);
      const on = Math.abs(r - rgb[0]) < 60 && Math.abs(g - rgb[1]) < 60 && Math.abs(b - rgb[2]) < 60;
      s += on ? '1' : '0';
      n += on;
    }
  return {s, n};
}

run('touch', async ({browser, url, out, check, openPage, screenPixels, sleep}) => {
  const {page, problems, peek} = await openPage(browser, ...Size);
  await page.setViewport({width: Size[0], height: Size[1], deviceScaleFactor: 1, hasTouch: true, isMobile: true});
  const cdp = await page.createCDPSession();
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points.map(
    ([x, y], id) => ({x, y, id, radiusX: 4, radiusY: 4, force: 1}))});
  const frames = () => peek(() => window.kalvern.frames());

  await page.goto(url);
  const splash = await waitFor(peek, () => window.kalvern && window.kalvern.forms().some(f => f.shown && !f.full), LoadMs);
  check(splash, 'the splash comes up');
  await touch('touchStart', [[422, 195]]);
  await touch('touchEnd', []);
  const title = await waitFor(peek, () => window.kalvern.forms().some(f => f.shown && f.full), 2000);
  check(title, 'a tap closes the splash');
  check(await waitFor(peek, () => window.kalvern.audioStates()[0] === 'running', 3000), 'and starts the sound');
  check(await peek(() => window.kalvern.forms().find(f => f.full).w) === Size[0], 'the game fills the phone\'s width');
  await sleep(500);
  let px = await screenPixels(page, path.join(out, 'touch-title.png'));
  check(markedLane(px) < 0, 'the title screen has no ship');
  const score0 = look(px, ScoreBox, Score);

  // Down and up within one frame (both sent before the page runs another): polled keys
  // would miss it.
  const [tx, ty] = at(Size, 'lane', 1, 8, 0);
  const f0 = await frames();
  await Promise.all([touch('touchStart', [[tx, ty]]), touch('touchEnd', [])]);
  const f1 = await frames();
  await sleep(1800);  // the ship blinks in first
  px = await screenPixels(page, path.join(out, 'touch-game.png'));
  check(markedLane(px) === 8, `a tap of ${f1 - f0} frame(s) starts a game with the ship in lane 8 (${markedLane(px)})`);
  const zap0 = look(px, ZapperBox, Zapper);

  // A finger held on the rim of lane 12: the ship goes there and fires.
  const [hx, hy] = at(Size, 'lane', 1, 12, 0);
  await touch('touchStart', [[hx, hy]]);
  // The mark first (the level's geometry holds only while it lasts), then the score.
  let lane = -1;
  for (let i = 0; i < 40 && lane !== 12; ++i) {
    await sleep(100);
    const l = markedLane(await screenPixels(page));
    if (l >= 0) lane = l;
  }
  check(lane === 12, `a finger held on lane 12's rim brings the mark there (${lane})`);
  let rose = false, lookAt = '';
  for (let i = 0; i < 80 && !rose; ++i) {
    await sleep(250);
    const s = look(await screenPixels(page), ScoreBox, Score);
    if (s.s !== score0.s) {  // a score only grows within a game
      rose = true;
      lookAt = `${score0.n} -> ${s.n} lit`;
    }
  }
  await screenPixels(page, path.join(out, 'touch-held.png'));
  check(rose, `and its shots raise the score (${lookAt || 'unchanged'})`);

  // A second finger, held: one sweepcharge, once the ship is in play (a charge asked for
  // while it is lost is lost with it, from a key as from a finger); a ship lost just then
  // makes the step start again.
  const [sx, sy] = at(Size, 'lane', 1, 4, 0);
  let zap1 = zap0;
  for (let attempt = 0; attempt < 3 && zap1.s === zap0.s; ++attempt) {
    for (let i = 0; i < 40 && markedLane(await screenPixels(page)) < 0; ++i) await sleep(100);
    await touch('touchStart', [[hx, hy], [sx, sy]]);
    await sleep(600);
    px = await screenPixels(page, path.join(out, 'touch-second.png'));
    zap1 = look(px, ZapperBox, Zapper);
    if (zap1.s === zap0.s) {
      await touch('touchEnd', []);
      await touch('touchStart', [[hx, hy]]);
    }
  }
  check(zap0.n > 0 && zap1.n > 0 && zap1.s !== zap0.s, `a second finger uses a charge (the count's pixels ${zap0.n} -> ${zap1.n})`);
  await sleep(600);
  px = await screenPixels(page);
  const zap2 = look(px, ZapperBox, Zapper);
  // The charge may have cleared the level, and a new level brings its own two charges.
  const newLevel = zap2.s === zap0.s;
  check(zap2.s === zap1.s || newLevel, 'one charge for one touch, however long it is held');
  const steered = markedLane(px);
  if (!newLevel) check(steered < 0 || steered === 12, `the first finger still steers, not the second (lane ${steered})`);
  await touch('touchEnd', []);
  const awake = await peek(() => [!!navigator.wakeLock, window.kalvern.awake()]);
  console.log(`screen wake lock: ${awake[0] ? (awake[1] ? 'held in play' : 'offered, not granted') : 'not offered'}`);
  check(!awake[0] || awake[1], 'where the browser offers a wake lock, the page holds it in play');

  // The end: a tap plays again.
  await page.keyboard.press('Escape', {delay: 50});
  const ended = await waitFor(peek, () => document.getElementById('kalvern-status').dataset.state === 'ended', 3000);
  check(ended && await peek(() => !window.kalvern.awake()), 'Esc ends the game and lets the screen sleep');
  await touch('touchStart', [[422, 195]]);
  await touch('touchEnd', []);
  check(await waitFor(peek, () => window.kalvern && window.kalvern.forms().some(f => f.shown), LoadMs),
        'after the end, a tap starts the program anew');
  check(problems.length === 0, `no console errors (${problems.join('; ')})`);
});
