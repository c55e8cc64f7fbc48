// The page as a player first sees it: the splash with its picture and label, which gives
// way to the title screen after three seconds (or at once on a click); the title
// screen's rim and spikes where the tube's formulas put them in a 1024 x 768 window; the
// same frame letterboxed, uniformly scaled, in a 1920 x 1080 one. No console errors.
'use strict';
const path = require('path');
const {run, waitFor, LoadMs} = require('./harness.js');
const {at} = require('./geometry.js');

const Spike = [80, 255, 110], Web = [70, 140, 255], Label = [90, 245, 255];
const shown = () => window.kalvern && window.kalvern.forms().filter(f => f.shown);

run('screen', async ({browser, url, out, check, openPage, screenPixels, colourNear, sleep}) => {
  const {page, problems, peek} = await openPage(browser, 1024, 768);
  await page.goto(url);
  const splash = await waitFor(peek, () => {
    const s = window.kalvern && window.kalvern.forms().filter(f => f.shown);
    return s && s.length === 1 && !s[0].full && s[0];
  }, LoadMs);
  const splashAt = Date.now();
  check(splash && splash.w === 960 && splash.h === 540, `the splash is 960 x 540 (${JSON.stringify(splash)})`);
  await sleep(300);
  let px = await screenPixels(page, path.join(out, 'splash.png'));
  // Centred: (1024 - 960) / 2 = 32 across, (768 - 540) / 2 = 114 down.
  let lit = 0;
  for (let y = 114; y < 114 + 480; y += 4)
    for (let x = 32; x < 32 + 960; x += 4) {
      const [r, g, b] = px.at(x, y);
      if (r + g + b > 60) ++lit;
    }
  check(lit > 500, `the splash shows its picture (${lit} lit samples)`);
  let outside = 0;
  for (let y = 0; y < 768; y += 8) for (const x of [0, 16, 1010]) outside += px.at(x, y).some(c => c > 8);
  check(outside === 0, 'around the splash the page is black');
  let label = false;
  for (let y = 114 + 489; y < 114 + 489 + 36 && !label; ++y)
    for (let x = 32 + 20; x < 32 + 940 && !label; x += 1) label = colourNear(px, x, y, Label, 0, 40);
  check(label, 'the title line is drawn in light cyan over the lower edge');

  const title = await waitFor(peek, () => {
    const s = window.kalvern.forms().filter(f => f.shown);
    return s.length === 1 && s[0].full && s[0];
  }, 6000);
  const waited = (Date.now() - splashAt) / 1000;
  check(title && waited > 2.6 && waited < 4.5, `the title screen follows after about 3 s (${waited.toFixed(2)} s)`);
  check(title && title.w === 1024 && title.h === 768, `the game fills the 1024 x 768 window (${JSON.stringify(title)})`);
  await sleep(800);
  px = await screenPixels(page, path.join(out, 'title-1024x768.png'));
  for (const k of [0, 4, 8, 12]) {
    const [x, y] = at([1024, 768], 'spike', 1, k);
    // Exactly the spike's colour: the page shows the frame's pixels unchanged.
    check(colourNear(px, x, y, Spike, 1, 0), `spike of lane ${k} at ${x},${y}`);
  }
  for (const i of [1, 5, 9, 13]) {
    const [x, y] = at([1024, 768], 'rim', 1, i, 0);
    check(colourNear(px, x, y, Web, 1, 0), `rim point ${i} at ${x},${y}`);
  }
  for (const i of [2, 6, 10, 14]) {
    const [x, y] = at([1024, 768], 'radial', 1, i);
    check(colourNear(px, x, y, Web, 1), `radial line ${i} at ${x},${y}`);
  }

  // 1920 x 1080: scale min(1920 / 1024, 1080 / 768) = 1.40625, so the frame is 1440 x 1080
  // at (240, 0) with black bars 240 wide on both sides.
  await page.setViewport({width: 1920, height: 1080, deviceScaleFactor: 1});
  const big = await waitFor(peek, () => {
    const s = window.kalvern.forms().filter(f => f.shown && f.full);
    return s.length === 1 && s[0].w === 1920 && s[0].h === 1080 && s[0];
  }, 3000);
  check(!!big, 'the canvas follows the window to 1920 x 1080');
  await sleep(300);
  px = await screenPixels(page, path.join(out, 'title-1920x1080.png'));
  let barLit = 0;
  for (let y = 0; y < 1080; y += 6) for (const x of [0, 120, 239, 1680, 1800, 1919]) barLit += px.at(x, y).some(c => c > 8);
  check(barLit === 0, 'the bars left and right are black');
  for (const k of [0, 4, 8, 12]) {
    const [x, y] = at([1920, 1080], 'spike', 1, k);
    check(x > 240 && x < 1680 && colourNear(px, x, y, Spike, 2), `scaled spike of lane ${k} at ${x},${y}`);
  }
  for (const i of [1, 5, 9, 13]) {
    const [x, y] = at([1920, 1080], 'rim', 1, i, 0);
    check(colourNear(px, x, y, Web, 2), `scaled rim point ${i} at ${x},${y}`);
  }
  // Device pixels: at a device pixel ratio of 2 an 800 x 600 window is a 1600 x 1200
  // canvas, and the frame is scaled by 1600 / 1024 = 1.5625 with no bars.
  await page.setViewport({width: 800, height: 600, deviceScaleFactor: 2});
  const dense = await waitFor(peek, () => {
    const s = window.kalvern.forms().filter(f => f.shown && f.full);
    return s.length === 1 && s[0].w === 1600 && s[0].h === 1200 && s[0];
  }, 3000);
  check(!!dense, `at a device pixel ratio of 2 the canvas has 1600 x 1200 pixels (${JSON.stringify(await peek(() => [window.kalvern.forms(), devicePixelRatio, innerWidth, innerHeight]))})`);
  await sleep(300);
  px = await screenPixels(page, path.join(out, 'title-800x600@2.png'));
  for (const k of [0, 8]) {
    const [x, y] = at([1600, 1200], 'spike', 1, k);
    check(px.width === 1600 && colourNear(px, x, y, Spike, 2), `spike of lane ${k} at ${x},${y} in device pixels`);
  }
  check(problems.length === 0, `no console errors (${problems.join('; ')})`);
  await page.close();

  // A click on the splash closes it at once.
  const second = await openPage(browser, 1024, 768);
  await second.page.goto(url);
  await waitFor(second.peek, () => {
    const s = window.kalvern && window.kalvern.forms().filter(f => f.shown);
    return s && s.length === 1 && !s[0].full;
  }, LoadMs);
  const clickAt = Date.now();
  await second.page.mouse.click(512, 384);
  const after = await waitFor(second.peek, () => window.kalvern.forms().some(f => f.shown && f.full), 2000);
  check(after && Date.now() - clickAt < 1500, `a click closes the splash at once (${Date.now() - clickAt} ms)`);
  check(second.problems.length === 0, `no console errors (${second.problems.join('; ')})`);
  await second.page.close();

  // Where the browser offers no audio worklet (a page that is not secure) the game plays
  // in silence, and nothing is reported.
  {
    const p = await openPage(browser, 1024, 768);
    await p.page.goto(url.replace('127.0.0.1', 'kalvern.test'));
    const up = await waitFor(p.peek, () => window.kalvern && window.kalvern.forms().some(f => f.shown && f.full), LoadMs);
    const info = await p.peek(() => [window.isSecureContext, window.kalvern.audioStates(), window.kalvern.frames()]);
    await sleep(300);
    const frames = await p.peek(() => window.kalvern.frames());
    check(up && info[0] === false && info[1].length === 0 && frames > info[2],
          `an insecure page plays without sound (${JSON.stringify(info)}, then ${frames} frames)`);
    check(p.problems.length === 0, `no console errors (${p.problems.join('; ')})`);
    await p.page.close();
  }

  // Esc and Enter close the splash and nothing more: held a moment, as a player presses
  // them, neither ends the game nor starts one in the main window that follows.
  for (const key of ['Escape', 'Enter']) {
    const p = await openPage(browser, 1024, 768);
    await p.page.goto(url);
    await waitFor(p.peek, () => {
      const s = window.kalvern && window.kalvern.forms().filter(f => f.shown);
      return s && s.length === 1 && !s[0].full;
    }, LoadMs);
    await p.page.keyboard.down(key);
    await waitFor(p.peek, () => window.kalvern.forms().some(f => f.shown && f.full), 2000);
    await sleep(150);
    await p.page.keyboard.up(key);
    await sleep(700);
    const state = await p.peek(() => document.getElementById('kalvern-status').dataset.state || 'running');
    check(state === 'running', `${key} on the splash leaves the game running (${state})`);
    const px = await screenPixels(p.page, path.join(out, `after-${key}.png`));
    const [x, y] = at([1024, 768], 'spike', 1, 4);
    check(colourNear(px, x, y, Spike, 1), `${key} on the splash leaves the title screen up`);
    check(p.problems.length === 0, `no console errors (${p.problems.join('; ')})`);
    await p.page.close();
  }
}, ['--host-resolver-rules=MAP kalvern.test 127.0.0.1']);
