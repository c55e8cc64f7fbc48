// What the page says over the game: a line that the game stopped (its own code failed
// during play, in a frame or in a click) or ended (Esc) is the topmost thing at the
// screen's centre, drawn readably over the last picture, and the game is stopped indeed;
// an error from another script on the page says nothing and leaves the game running.
'use strict';
const path = require('path');
const {run, waitFor, LoadMs} = require('./harness.js');

const TextColour = [159, 232, 255];  // the page's message colour, #9fe8ff
const titleShown = () => window.kalvern && window.kalvern.forms().some(f => f.shown && f.full);
const message = () => {
  const p = document.getElementById('kalvern-status');
  return p && !p.hidden && p.dataset.state ? {state: p.dataset.state, text: p.textContent} : null;
};
// The element a player's eye or finger meets at the centre, and where the message's text is.
const atCentre = () => {
  const el = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
  const p = document.getElementById('kalvern-status');
  const r = document.createRange();
  r.selectNodeContents(p);
  const b = r.getBoundingClientRect();
  return {id: el && (el.id || el.tagName), box: [b.left, b.top, b.right, b.bottom].map(Math.round)};
};

run('messages', async ({browser, out, check, openPage, screenPixels, colourNear, holdFrames, url}) => {
  // A game under way, its frames counted.
  const playing = async name => {
    const p = await openPage(browser, 1024, 768);
    await p.page.goto(url);
    check(await waitFor(p.peek, titleShown, LoadMs), `${name}: the title screen comes up`);
    await holdFrames(p.page, p.peek, 'Enter', 2);
    const f0 = await p.peek(() => window.kalvern.frames());
    check(await waitFor(p.peek, f => window.kalvern.frames() > f + 30, 10000, f0), `${name}: the game runs`);
    return p;
  };

  const cases = [
    {name: 'the game failing during play', state: 'failed',
     text: /^KALVERN stopped: .*the picture could not be drawn.*\. Reload the page to try again\.$/,
     // The game's own drawing throws from the next frame on, as a broken canvas would.
     provoke: p => p.peek(() => setTimeout(() => {
       CanvasRenderingContext2D.prototype.putImageData = () => { throw new Error('the picture could not be drawn'); };
     }, 0))},
    // The C++ run-time throws its exceptions as bare numbers: no stack says where from.
    {name: 'the game throwing a C++ exception during play', state: 'failed',
     text: /^KALVERN stopped: an error in the game\. Reload the page to try again\.$/,
     provoke: p => p.peek(() => setTimeout(() => {
       CanvasRenderingContext2D.prototype.putImageData = () => { throw 5247816; };
     }, 0))},
    {name: 'the game failing on a click', state: 'failed',
     text: /^KALVERN stopped: .*the click could not be handled\. Reload the page to try again\.$/,
     provoke: async p => {
       await p.peek(() => { Module._kalvern_web_click = () => { throw new Error('the click could not be handled'); }; });
       await p.page.mouse.click(512, 384);
     }},
    {name: 'Esc ending the game', state: 'ended',
     text: /^The game has ended\. Press Enter or tap to play again\.$/,
     provoke: p => holdFrames(p.page, p.peek, 'Escape', 2)},
  ];
  for (const c of cases) {
    const p = await playing(c.name);
    await c.provoke(p);
    const m = await waitFor(p.peek, message, 10000);
    check(m && m.state === c.state && c.text.test(m.text), `${c.name}: the page says so (${JSON.stringify(m)})`);
    const seen = await p.peek(atCentre);
    check(seen.id === 'kalvern-status', `${c.name}: the message is topmost at the centre (${seen.id})`);
    // Stopped as it says: the page goes on animating, the game's frames do not.
    const [f0, f1] = await p.peek(() => new Promise(resolve => {
      const f0 = window.kalvern.frames();
      let n = 0;
      const tick = () => (++n < 30 ? requestAnimationFrame(tick) : resolve([f0, window.kalvern.frames()]));
      requestAnimationFrame(tick);
    }));
    check(f1 === f0, `${c.name}: the game runs no more frames (${f0} -> ${f1} over 30 of the page's)`);
    const px = await screenPixels(p.page, path.join(out, `message-${c.state}.png`));
    const [l, t, r, b] = seen.box;
    let lit = 0;
    for (let y = Math.max(t, 0); y < Math.min(b, px.height); ++y)
      for (let x = Math.max(l, 0); x < Math.min(r, px.width); ++x) lit += colourNear(px, x, y, TextColour, 0, 30);
    check(lit > 200, `${c.name}: its text is drawn on the screen (${lit} pixels of its colour in ${seen.box})`);
    await p.page.close();
  }

  // Another script's errors, thrown from its timer and left as an unhandled rejection.
  {
    const p = await playing('another script failing');
    await p.peek(() => new Promise(resolve => {
      window.othersFailed = 0;
      addEventListener('error', () => ++window.othersFailed);
      addEventListener('unhandledrejection', () => ++window.othersFailed);
      const s = document.createElement('script');
      s.src = URL.createObjectURL(new Blob([
        "setTimeout(() => { throw new Error('a widget broke'); }, 0);\n" +
        "Promise.reject(new Error('a widget gave up'));\n"], {type: 'text/javascript'}));
      s.onload = resolve;
      document.head.appendChild(s);
    }));
    check(await waitFor(p.peek, () => window.othersFailed === 2, 5000), 'the other script threw twice');
    const f0 = await p.peek(() => window.kalvern.frames());
    check(await waitFor(p.peek, f => window.kalvern.frames() > f + 30, 10000, f0),
          'the game runs on after another script\'s errors');
    const m = await p.peek(message);
    check(m === null, `and the page claims nothing (${JSON.stringify(m)})`);
    const seen = await p.peek(atCentre);
    check(/^kalvern-form-/.test(seen.id), `the game stays in front (${seen.id})`);
    await screenPixels(p.page, path.join(out, 'message-other-script.png'));
    await p.page.close();
  }
});
