// Screens narrower than the splash's 960 device pixels (phones held upright, a small
// phone at twice the pixel density, one held sideways, one turned while the splash is
// up): the splash is shown whole, scaled down to the largest size that fits with its
// aspect kept, centred, its picture still 960 x 540.
'use strict';
const path = require('path');
const {run, waitFor, LoadMs} = require('./harness.js');

// The splash's canvas as laid out on the page, while it is the one form shown (and, when
// vw is given, once the viewport is vw wide and the splash no wider).
const splashBox = vw => {
  const s = window.kalvern && window.kalvern.forms().filter(f => f.shown);
  if (!s || s.length !== 1 || s[0].full || (vw && innerWidth !== vw)) return null;
  if (vw && document.getElementById('kalvern-form-' + s[0].handle).getBoundingClientRect().right > vw + 0.5) return null;
  const c = document.getElementById('kalvern-form-' + s[0].handle);
  const r = c.getBoundingClientRect();
  return {left: r.left, top: r.top, width: r.width, height: r.height, vw: innerWidth, vh: innerHeight,
          pixels: [c.width, c.height]};
};

run('small_screens', async ({browser, out, check, openPage, screenPixels, url}) => {
  const screens = [
    {width: 360, height: 640, ratio: 1},
    {width: 320, height: 568, ratio: 2},
    {width: 640, height: 360, ratio: 1},
    // Turned upright while the splash is up.
    {width: 640, height: 360, ratio: 1, then: {width: 360, height: 640}},
  ];
  for (const s of screens) {
    const name = `${s.width} x ${s.height} @${s.ratio}` + (s.then ? ` turned to ${s.then.width} x ${s.then.height}` : '');
    const p = await openPage(browser, s.width, s.height);
    await p.page.setViewport({width: s.width, height: s.height, deviceScaleFactor: s.ratio});
    await p.page.goto(url);
    let b = await waitFor(p.peek, splashBox, LoadMs);
    if (b && s.then) {
      await p.page.setViewport({...s.then, deviceScaleFactor: s.ratio});
      b = (await waitFor(p.peek, splashBox, 2000, s.then.width)) || (await p.peek(splashBox));
    }
    if (!check(!!b, `${name}: the splash comes up`)) { await p.page.close(); continue; }
    await screenPixels(p.page, path.join(out, `splash-${s.width}x${s.height}@${s.ratio}${s.then ? '-turned' : ''}.png`));
    const inside = b.left >= -0.5 && b.top >= -0.5 && b.left + b.width <= b.vw + 0.5 && b.top + b.height <= b.vh + 0.5;
    check(inside, `${name}: the whole splash is inside the viewport (${JSON.stringify(b)})`);
    check(Math.abs(b.width / b.height - 960 / 540) < 0.01, `${name}: its aspect is kept (${b.width} x ${b.height})`);
    // As large as fits: it meets the viewport's sides or its top and bottom.
    check(Math.abs(b.width - b.vw) <= 1 || Math.abs(b.height - b.vh) <= 1, `${name}: it is as large as fits`);
    check(Math.abs(b.left * 2 + b.width - b.vw) <= 1 && Math.abs(b.top * 2 + b.height - b.vh) <= 1, `${name}: it is centred`);
    check(b.pixels[0] === 960 && b.pixels[1] === 540, `${name}: its picture is still 960 x 540 (${b.pixels})`);
    await p.page.close();
  }
});
