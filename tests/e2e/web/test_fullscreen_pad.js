// Fullscreen and gamepads in the page. Alt+Enter puts the page fullscreen (F11 is the
// browser's own): on a 1920 x 1080 screen the canvas covers it with the frame letterboxed
// at (240, 0)-(1680, 1080) and the pointer hidden; Alt+Enter again gives the window back
// as it was; a held Alt+Enter toggles once; its Enter starts no game; a game that ends
// leaves fullscreen. A gamepad (a scripted one behind the Gamepad
// API, as headless Chromium has no pads) plays like the keyboard: Start begins a game,
// the d-pad and the stick past half its travel step the marked lane, a push short of half
// does not, A fires, and a pad pulled out while holding a direction stops the ship.
'use strict';
const path = require('path');
const {run, waitFor, LoadMs} = require('./harness.js');
const {many, Mark, laneReader} = require('./geometry.js');

const Web = [70, 140, 255], Shot = [255, 255, 140];
// Asked of the game's geometry once: radial lines of the fullscreen frame, the marked lines
// of each lane and points down each lane, where a shot flies, in a 1024 x 768 page.
const Lanes = [...Array(16).keys()], ShotDepths = [...Array(42).keys()].map(j => 0.06 + 0.02 * j);
const fullRadials = many([1920, 1080], [2, 6, 10, 14].map(i => ['radial', 1, i, 0, 0.3]));
const fullMarked = many([1920, 1080], [...Array(16).keys()].map(k => ['marked', 1, k, 0]));
const {lane: markedLane} = laneReader([1024, 768]);
const lanePoints = many([1024, 768], Lanes.flatMap(k => ShotDepths.map(z => ['lane', 1, k, z])));
const titleShown = () => window.kalvern && window.kalvern.forms().some(f => f.shown && f.full);

run('fullscreen and pad', async ({browser, url, out, check, openPage, screenPixels, colourNear, sleep}) => {
  // ---- fullscreen: a real window (no viewport emulation) on a 1920 x 1080 screen -------
  const page = await browser.newPage();
  const look = fn => page.evaluate(fn);
  const state = () => ({fs: window.kalvern.fullscreen(), form: window.kalvern.forms().find(f => f.full),
                        x: screenX, y: screenY, w: outerWidth, h: outerHeight,
                        cursor: getComputedStyle(document.querySelector('canvas.kalvern-form')).cursor});
  const altEnter = async () => {
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
  };
  await page.goto(url);
  check(await waitFor(look, titleShown, LoadMs), 'the title screen comes up');
  await sleep(300);
  const before = await look(state);
  check(!before.fs && before.form.w < 1920, `windowed at first (${JSON.stringify(before)})`);

  await altEnter();
  const full = await waitFor(look, () => {
    const f = window.kalvern.forms().find(g => g.full);
    return window.kalvern.fullscreen() && f.w === 1920 && f.h === 1080;
  }, 3000);
  check(full, 'Alt+Enter: the canvas covers the 1920 x 1080 screen');
  const during = await look(state);
  check(during.cursor === 'none', `the pointer is hidden while fullscreen (${during.cursor})`);
  const turned = await look(() => [!!(screen.orientation && screen.orientation.lock), window.kalvern.orientationAsked()]);
  check(!turned[0] || turned[1] === 'landscape', `fullscreen asks for landscape (${JSON.stringify(turned)})`);
  await sleep(300);
  const px = await screenPixels(page, path.join(out, 'fullscreen.png'));
  check(px.width === 1920 && px.height === 1080, `the page shows 1920 x 1080 (${px.width} x ${px.height})`);
  let barLit = 0;
  for (let y = 0; y < 1080; y += 6) for (const x of [0, 120, 239, 1680, 1800, 1919]) barLit += px.at(x, y).some(c => c > 8);
  check(barLit === 0, 'the bars left and right of the frame are black');
  [2, 6, 10, 14].forEach((i, n) => {
    const [x, y] = fullRadials[n];
    check(colourNear(px, x, y, Web, 2), `radial line ${i} at ${x},${y} of the scaled frame`);
  });
  // The Enter of Alt+Enter is the toggle's alone: no game starts (a game's ship, blinked
  // in after 1.5 s, marks its lane).
  await sleep(1600);
  const still = await screenPixels(page, path.join(out, 'fullscreen-title.png'));
  const marked = fullMarked.filter(([x, y]) => colourNear(still, x, y, Mark, 2, 20)).length;
  check(marked === 0, `Alt+Enter on the title leaves the title showing (${marked} marked lane points)`);

  await altEnter();
  const back = await waitFor(look, () => !window.kalvern.fullscreen(), 3000);
  await sleep(300);
  const after = await look(state);
  check(back && after.form.w === before.form.w && after.form.h === before.form.h &&
        after.x === before.x && after.y === before.y && after.w === before.w && after.h === before.h,
        `Alt+Enter again: the window as it was (${JSON.stringify(after)})`);
  check(after.cursor !== 'none', `the pointer is back (${after.cursor})`);

  // Held: the browser repeats the key down; only the first press toggles.
  await page.keyboard.down('Alt');
  await page.keyboard.down('Enter');
  for (let i = 0; i < 3; ++i) {
    await sleep(150);
    await page.keyboard.down('Enter');  // a repeat: the key is already down
  }
  await page.keyboard.up('Enter');
  await page.keyboard.up('Alt');
  await sleep(800);
  check(await look(() => window.kalvern.fullscreen()), 'a held Alt+Enter toggles once');
  await altEnter();
  check(await waitFor(look, () => !window.kalvern.fullscreen(), 3000), 'and the next press leaves again');

  // The game ends in fullscreen: the page leaves it, and says how to play again.
  await altEnter();
  check(await waitFor(look, () => window.kalvern.fullscreen(), 3000), 'fullscreen once more');
  await page.keyboard.press('Escape', {delay: 50});
  const gone = await waitFor(look, () => {
    const p = document.getElementById('kalvern-status');
    return p.dataset.state === 'ended' && !window.kalvern.fullscreen();
  }, 3000);
  check(gone, 'Esc ends the game and the page leaves fullscreen');
  await page.close();

  // ---- a scripted gamepad ------------------------------------------------------------
  const p = await openPage(browser, 1024, 768);
  await p.page.evaluateOnNewDocument(() => {
    const pad = {id: 'scripted pad', index: 0, connected: false, mapping: 'standard', timestamp: 0,
                 axes: [0, 0, 0, 0], buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}))};
    window.scriptedPad = pad;
    Object.defineProperty(Navigator.prototype, 'getGamepads', {
      configurable: true, value: () => [pad.connected ? pad : null, null, null, null]});
    const set = ([w, a]) => {
      if (w === 'plug') pad.connected = a;
      else if (w === 'button') { pad.buttons[a[0]].pressed = a[1] > 0.5; pad.buttons[a[0]].value = a[1]; }
      else if (w === 'axis') pad.axes[a[0]] = a[1];
      pad.timestamp += 1;
    };
    window.setScriptedPad = set;
    // Holds changes for n of the game's frames, counted here in the page, then undoes them.
    // The pad is polled once a frame, so a hold measured in milliseconds would be seen by no
    // poll on a slow machine, or by so many that a step repeats after its cooldown.
    window.holdScriptedPad = async (on, off, n) => {
      on.forEach(set);
      const until = window.kalvern.frames() + n;
      while (window.kalvern.frames() < until) await new Promise(r => setTimeout(r, 1));
      off.forEach(set);
    };
  });
  const pad = (what, arg) => p.peek(c => window.setScriptedPad(c), [what, arg]);
  // changes: [what, on, off] for each control.
  const hold = (changes, frames) => p.peek(([on, off, n]) => window.holdScriptedPad(on, off, n),
    [changes.map(([w, on]) => [w, on]), changes.map(([w, , off]) => [w, off]), frames]);
  const A = 0, B = 1, LT = 6, RT = 7, START = 9, LEFT = 14, RIGHT = 15;
  await p.page.goto(url);
  check(await waitFor(p.peek, titleShown, LoadMs), 'the title screen comes up');
  await sleep(300);
  await pad('plug', true);

  // The ship's lane once it is in sight; the game is lethal when idle, so a lost last
  // ship is answered with Enter for the next game.
  const shipLane = async () => {
    for (let i = 0; i < 60; ++i) {
      const k = markedLane(await screenPixels(p.page));
      if (k >= 0) return k;
      if (i % 20 === 19) await p.page.keyboard.press('Enter');
      await sleep(100);
    }
    return -1;
  };
  // A step: a change held for some of the game's frames; the ship must move delta lanes.
  // One frame is one poll, and so one step whatever the frame rate. A ship lost meanwhile
  // makes the step start again.
  const step = async (name, delta, changes, frames) => {
    for (let attempt = 0; attempt < 3; ++attempt) {
      const from = await shipLane();
      if (!check(from >= 0, `${name}: the ship is in sight`)) return;
      await hold(changes, frames);
      await sleep(250);
      const to = markedLane(await screenPixels(p.page, path.join(out, `pad-${name}.png`)));
      if (to < 0) continue;
      check(to === (from + delta + 16) % 16, `${name}: lane ${from} -> ${to}, want ${delta}`);
      return;
    }
    check(false, `${name}: the ship kept being lost`);
  };

  await hold([['button', [START, 1], [START, 0]]], 2);
  check(await shipLane() === 8, 'Start begins a game with the ship in lane 8');
  await step('d-pad left', -1, [['button', [LEFT, 1], [LEFT, 0]]], 1);
  await step('d-pad right', 1, [['button', [RIGHT, 1], [RIGHT, 0]]], 1);
  await step('stick left', -1, [['axis', [0, -0.9], [0, 0]]], 1);
  await step('stick right', 1, [['axis', [0, 0.9], [0, 0]]], 1);
  await step('stick short of half', 0, [['axis', [0, -0.4], [0, 0]]], 24);
  await step('B, X and the triggers do not step', 0, [
    ['button', [B, 1], [B, 0]], ['button', [LT, 0.9], [LT, 0]], ['button', [RT, 0.3], [RT, 0]]], 18);

  // A fires: shot-coloured points along the ship's lane while it is held. Held A may first
  // be spent on an enemy or a spike close by, and a slow machine shows few frames, so the
  // lane is looked at until a shot is seen in flight, for as long as the ship is alive.
  const shotPoints = (px, lane) => {
    let n = 0;
    for (const [x, y] of lanePoints.slice(lane * ShotDepths.length, (lane + 1) * ShotDepths.length)) {
      if (colourNear(px, x, y, Shot, 1, 10)) ++n;
    }
    return n;
  };
  let fired = false, seen = '';
  for (let attempt = 0; attempt < 3 && !fired; ++attempt) {
    const lane = await shipLane();
    if (lane < 0) continue;
    // The sweepcharge just fired left particles in the shots' colour: A is pressed once
    // they are gone from the lane, so they cannot pass for its shots.
    let clear = false;
    for (let look = 0; look < 40 && !clear; ++look) {
      clear = shotPoints(await screenPixels(p.page), lane) === 0;
      if (!clear) await sleep(100);
    }
    if (!clear) continue;
    await pad('button', [A, 1]);
    const f0 = await p.peek(() => window.kalvern.frames());
    let alive = true;
    for (let look = 0; look < 40 && alive && !fired; ++look) {
      await sleep(100);
      const px = await screenPixels(p.page, path.join(out, 'pad-fire.png'));
      const n = shotPoints(px, lane);
      fired = n >= 3;
      alive = markedLane(px) === lane;
      seen = `${n} shot point(s) in lane ${lane} after ${await p.peek(() => window.kalvern.frames()) - f0} frame(s)`;
    }
    await pad('button', [A, 0]);
  }
  check(fired, `A fires down the ship's lane (${seen})`);

  // Pulled out while holding right: once the held d-pad has moved the ship, the pad goes,
  // and the ship stays put over the frames after. Frames are counted, not time, as a slow
  // machine may show none in a given time.
  const framesOn = async n => {
    const until = await p.peek(() => window.kalvern.frames()) + n;
    return waitFor(p.peek, u => window.kalvern.frames() >= u, 20000, until);
  };
  let stopped = false;
  for (let attempt = 0; attempt < 3 && !stopped; ++attempt) {
    await pad('plug', true);
    const from = await shipLane();
    if (from < 0) continue;
    await pad('button', [RIGHT, 1]);
    let moved = from;
    for (let look = 0; look < 100 && (moved === from || moved < 0); ++look) moved = markedLane(await screenPixels(p.page));
    await pad('plug', false);
    await pad('button', [RIGHT, 0]);
    if (moved === from || moved < 0) continue;
    // The frame under way may have polled the pad before it went; two frames on, its step
    // is drawn.
    await framesOn(2);
    const l1 = markedLane(await screenPixels(p.page));
    await framesOn(30);
    const l2 = markedLane(await screenPixels(p.page, path.join(out, 'pad-unplug.png')));
    if (l1 < 0 || l2 < 0) continue;
    check(l2 === l1, `pulled out while holding right: the ship stays in lane ${l1} (${l2})`);
    stopped = true;
  }
  check(stopped, 'the held d-pad moved the ship before it was pulled out');
  check(p.problems.length === 0, `no console errors (${p.problems.join('; ')})`);
}, ['--window-size=1280,720', '--screen-info={1920x1080}']);
