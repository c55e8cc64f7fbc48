// Playing in the page as a player would. Sound: the browser holds audio back until a key
// press or click, and the first one starts it without being lost to the game; the stream
// the worklet plays (captured in the page, before the browser resamples it) is silence on
// the title screen, and one short Space press gives a shot whose first samples are 6720,
// 6708, 6696. Keys: Enter starts a game, Right moves the marked lane, the game's keys do
// not reach the page's own handling. Esc stops the frame loop and the sound and says so,
// and Enter then plays again.
'use strict';
const fs = require('fs');
const path = require('path');
const {execFileSync} = require('child_process');
const {run, waitFor, endedLine, LoadMs} = require('./harness.js');
const {laneReader} = require('./geometry.js');

const titleShown = () => window.kalvern && window.kalvern.forms().some(f => f.shown && f.full);

// The lanes both of whose radial lines are drawn in the mark colour (level 1, 1024 x 768).
const {lanes: marked} = laneReader([1024, 768]);

run('play', async ({browser, url, out, check, openPage, screenPixels, hold, holdFrames, sleep}) => {
  // The marked lanes once the mark is in sight: a new ship blinks for its first 1.2 s of
  // game time, which on a slow machine is longer than that of ours.
  const markSeen = async (page, name) => {
    let lanes = [];
    for (let i = 0; i < 30 && lanes.length === 0; ++i) {
      lanes = marked(await screenPixels(page, path.join(out, name)));
      if (lanes.length === 0) await sleep(100);
    }
    return lanes;
  };

  // ---- sound ----------------------------------------------------------------------------
  const a = await openPage(browser, 1024, 768);
  await a.page.goto(url + '?capture');
  check(await waitFor(a.peek, titleShown, LoadMs), 'the title screen comes up');
  await sleep(300);
  const before = await a.peek(() => [window.kalvern.audioStates(), window.kalvern.capturedCount()]);
  check(before[0].length === 1 && before[0][0] === 'suspended' && before[1] === 0,
        `no sound before a key press or click (${JSON.stringify(before)})`);
  await a.page.mouse.click(900, 700);  // a click does nothing to the game
  const running = await waitFor(a.peek, () => window.kalvern.audioStates()[0] === 'running', 3000);
  check(running, 'a click starts the sound');
  check(await a.peek(() => JSON.stringify(window.kalvern.audioRates())) === '[22050]',
        'the worklet runs at the stream\'s own 22050 Hz');
  await sleep(1500);
  const title = await a.peek(() => Array.from(window.kalvern.captured()));
  check(title.length > 22050, `the stream runs on the title screen (${title.length} samples)`);
  check(title.every(s => s === 0), 'the title screen is silent');

  // Two polls see it, well within the fire cooldown: one shot.
  await holdFrames(a.page, a.peek, ' ', 2);
  await sleep(800);
  const all = await a.peek(() => Array.from(window.kalvern.captured()));
  fs.writeFileSync(path.join(out, 'play.raw'), Buffer.from(Int16Array.from(all).buffer));
  const first = all.findIndex(s => s !== 0);
  check(first >= title.length, `the shot comes after the silent title (sample ${first} of ${all.length})`);
  const head = all.slice(first, first + 3).join(',');
  check(head === '6720,6708,6696', `the shot starts 6720, 6708, 6696 (${head})`);
  try {
    execFileSync('sox', ['-t', 'raw', '-r', '22050', '-e', 'signed', '-b', '16', '-c', '1', '-L',
                         path.join(out, 'play.raw'), path.join(out, 'play.wav')]);
  } catch (err) {
    console.log('(no sox: the stream stays raw)');
  }

  const f0 = await a.peek(() => window.kalvern.frames());
  await a.page.keyboard.down('Escape');
  const ended = await endedLine(a.peek, 3000);
  await a.page.keyboard.up('Escape');
  check(ended === 'The game has ended. Press Enter or tap to play again.', `Esc leaves a line saying so (${ended})`);
  const f1 = await a.peek(() => window.kalvern.frames());
  await sleep(500);
  const f2 = await a.peek(() => window.kalvern.frames());
  check(f1 >= f0 && f2 === f1, `the frame loop has stopped (${f0}, ${f1}, ${f2})`);
  check(await a.peek(() => window.kalvern.audioStates().length === 0), 'the sound is closed');
  check(await a.peek(() => window.kalvern.forms().length === 0), 'no canvas is left');
  await screenPixels(a.page, path.join(out, 'ended.png'));
  check(a.problems.length === 0, `no console errors (${a.problems.join('; ')})`);
  // Enter plays again: the program starts anew, and its Enter starts a game.
  await a.page.keyboard.press('Enter', {delay: 50});
  check(await waitFor(a.peek, titleShown, LoadMs), 'after the end, Enter brings the title screen back');
  await sleep(300);
  await holdFrames(a.page, a.peek, 'Enter', 3);
  await sleep(1600);
  const again = await markSeen(a.page, 'play-again.png');
  check(again.length === 1 && again[0] === 8, `and the next Enter plays a new game: lane 8 is marked (${again})`);
  check(a.problems.length === 0, `no console errors (${a.problems.join('; ')})`);
  await a.page.close();

  // ---- keys -----------------------------------------------------------------------------
  const b = await openPage(browser, 1024, 768);
  await b.page.goto(url);
  check(await waitFor(b.peek, titleShown, LoadMs), 'the title screen comes up again');
  await b.peek(() => {
    window.seenKeys = [];
    window.addEventListener('keydown', e => window.seenKeys.push([e.key, e.defaultPrevented]));
  });
  await holdFrames(b.page, b.peek, 'Enter', 3);
  check(await waitFor(b.peek, () => window.kalvern.audioStates()[0] === 'running', 3000),
        'the first key press starts the sound');
  await sleep(1600);  // the ship blinks in first
  const start = await markSeen(b.page, 'game-start.png');
  check(start.length === 1 && start[0] === 8, `Enter, the same key press, started a game: lane 8 is marked (${start})`);
  // Two frames make sure one poll saw it; on a busy machine the second poll may come after
  // the step's cooldown and step again, so one or two lanes to the right are both a step.
  await holdFrames(b.page, b.peek, 'ArrowRight', 2);
  await sleep(300);
  const right = await markSeen(b.page, 'game-right.png');
  check(right.length === 1 && [9, 10].includes(right[0]), `Right moved the mark to the right (lane ${right})`);
  // A key held while the player switches to another tab gets no key-up in this page: it
  // must not stay down when the player comes back.
  await b.page.keyboard.down('ArrowLeft');
  await sleep(50);
  const other = await browser.newPage();
  await other.bringToFront();
  await sleep(300);
  const away = await b.peek(() => [document.hasFocus(), document.visibilityState]);
  await b.page.bringToFront();
  await other.close();
  await sleep(300);
  // A stuck key would step the ship a lane every 75 ms; while the ship is lost and comes
  // back no lane is marked, so those looks say nothing.
  const looks = [];
  for (let i = 0; i < 5; ++i) {
    looks.push(JSON.stringify(marked(await screenPixels(b.page, path.join(out, `game-back-${i}.png`)))));
    await sleep(200);
  }
  const seenLanes = [...new Set(looks.filter(l => l !== '[]'))];
  check(seenLanes.length === 1 && JSON.parse(seenLanes[0]).length === 1,
        `back from another tab (${JSON.stringify(away)}) the ship stands still (lanes ${looks.join(' ')})`);
  await hold(b.page, 'q', 40);
  const seen = await b.peek(() => window.seenKeys);
  const prevented = k => seen.some(([key, p]) => key === k && p);
  check(prevented('Enter') && prevented('ArrowRight') && !prevented('q'),
        `the game's keys are kept from the page, others are not (${JSON.stringify(seen)})`);
  check(b.problems.length === 0, `no console errors (${b.problems.join('; ')})`);
}, ['--autoplay-policy=document-user-activation-required']);
