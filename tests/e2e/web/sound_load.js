// Sound on a slow machine: the page's processor throttled (Emulation.setCPUThrottlingRate)
// while a game is played for a minute at a given size, with the fire held and the ship
// stepping. The share of the samples the worklet had to fill with silence for want of
// data must stay under a bound; the figures, the frame rate and the cover the transport
// held (its latency) are printed for the record.
'use strict';
const path = require('path');
const {run, waitFor, LoadMs} = require('./harness.js');

function soundUnderLoad(name, [width, height], throttle, seconds, bound) {
  run(name, async ({browser, url, out, check, openPage, screenPixels, sleep}) => {
    const {page, problems, peek} = await openPage(browser, width, height);
    await page.goto(url);
    check(await waitFor(peek, () => window.kalvern && window.kalvern.forms().some(f => f.shown && f.full), LoadMs),
          'the title screen comes up');
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setCPUThrottlingRate', {rate: throttle});
    await page.keyboard.press('Enter', {delay: 100});
    check(await waitFor(peek, () => window.kalvern.audioStates()[0] === 'running', 5000), 'the sound runs');
    const stats = () => peek(() => ({starved: window.kalvern.starvedSamples(), played: window.kalvern.playedSamples(),
                                     frames: window.kalvern.frames(), queue: window.kalvern.audioQueue()[0],
                                     t: performance.now()}));
    await sleep(1000);
    const a = await stats();
    await page.keyboard.down(' ');
    const until = Date.now() + seconds * 1000;
    let step = 0;
    while (Date.now() < until) {
      const key = step++ % 2 ? 'ArrowLeft' : 'ArrowRight';
      await page.keyboard.down(key);
      await sleep(150);
      await page.keyboard.up(key);
      if (step % 20 === 0) await page.keyboard.press('Enter', {delay: 100});  // a game lost starts again
      await sleep(350);
    }
    await page.keyboard.up(' ');
    const b = await stats();
    await screenPixels(page, path.join(out, `${name}.png`));
    const starved = b.starved - a.starved, played = b.played - a.played;
    const share = played > 0 ? starved / played : 1;
    const secs = (b.t - a.t) / 1000;
    const q = b.queue || {};
    const coverMs = (q.meanCover || 0) * 512 / 22050 * 1000;
    console.log(`${name}: ${width} x ${height}, CPU ${throttle}x slower, ${secs.toFixed(1)} s: ` +
                `${((b.frames - a.frames) / secs).toFixed(1)} fps, ${starved} of ${played} samples starved ` +
                `(${(100 * share).toFixed(3)} %); cover held ${(q.meanCover || 0).toFixed(2)} buffers on average ` +
                `(${coverMs.toFixed(0)} ms beyond the game's 93 ms), at the end ${q.cover} ` +
                `(${q.queued} buffers queued); browser output latency ${((q.baseLatency + q.outputLatency) * 1000).toFixed(0)} ms`);
    check(played > 22050 * seconds * 0.8, `the sound played on (${played} samples in ${secs.toFixed(1)} s)`);
    check(share < bound, `under ${100 * bound} % of the samples starved (${(100 * share).toFixed(3)} %)`);
    check(problems.length === 0, `no console errors (${problems.join('; ')})`);
  });
}

module.exports = {soundUnderLoad};
