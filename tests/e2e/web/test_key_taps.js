// Key presses shorter than a frame: a key sent down and up back to back, between two of the
// page's animation frames, is read by the game's next poll all the same. Each tap of Right
// or Left steps the ship one lane. With KALVERN_E2E_THROTTLE the page runs slower, so
// more taps fall between two frames' polls.
'use strict';
const path = require('path');
const {run, waitFor, LoadMs} = require('./harness.js');
const {laneReader} = require('./geometry.js');

const titleShown = () => window.kalvern && window.kalvern.forms().some(f => f.shown && f.full);
const {lane: markedLane} = laneReader([1024, 768]);

run('key_taps', async ({browser, url, out, check, openPage, screenPixels, holdFrames, sleep}) => {
  // The marked lane once the mark is in sight (a new ship blinks in), or none.
  const laneSeen = async (page, name) => {
    for (let i = 0; i < 50; ++i) {
      const lane = markedLane(await screenPixels(page, path.join(out, name)));
      if (lane >= 0) return lane;
      await sleep(100);
    }
    return -1;
  };
  const p = await openPage(browser, 1024, 768);
  await p.page.goto(url);
  check(await waitFor(p.peek, titleShown, LoadMs), 'the title screen comes up');
  await holdFrames(p.page, p.peek, 'Enter', 3);
  let lane = await laneSeen(p.page, 'taps-start.png');
  check(lane === 8, `Enter started a game in lane 8 (${lane})`);
  const taps = ['ArrowRight', 'ArrowRight', 'ArrowLeft', 'ArrowRight', 'ArrowLeft', 'ArrowLeft'];
  const seen = [];
  for (const [i, key] of taps.entries()) {
    const f0 = await p.peek(() => window.kalvern.frames());
    await p.page.keyboard.down(key);
    await p.page.keyboard.up(key);
    // The polls after the tap: a step is due at the first, and the mark is drawn.
    await waitFor(p.peek, f => window.kalvern.frames() >= f + 3, 10000, f0);
    const want = lane + (key === 'ArrowRight' ? 1 : -1);
    lane = await laneSeen(p.page, `taps-${i}.png`);
    seen.push(lane);
    if (lane !== want) {
      check(false, `tap ${i + 1} (${key}) moved the ship to lane ${want} (lane ${lane}; so far ${seen})`);
      break;
    }
  }
  check(seen.length === taps.length && seen.every(l => l >= 0), `every tap stepped the ship once (lanes ${seen})`);
  check(p.problems.length === 0, `no console errors (${p.problems.join('; ')})`);
});
