// Every committed recording (tests/data/replays), named by ?replay=, plays in the page
// with no splash before it, to its end, which shows the line kept beside it; a recording
// that cannot be loaded is said and the game plays.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {run, waitFor, LoadMs} = require('./harness.js');

const replays = path.join(__dirname, '../../data/replays');

run('replays', async ({browser, check, openPage, serve}) => {
  // The site with the recordings beside it, served as one.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kalvern-replays-'));
  fs.cpSync(path.resolve(process.argv[2]), dir, {recursive: true});
  fs.cpSync(replays, path.join(dir, 'replays'), {recursive: true});
  const {server, url} = await serve(dir);
  try {
    const names = fs.readdirSync(replays).filter(f => f.endsWith('.kvr')).sort();
    check(names.length > 0, `recordings to play (${names.join(', ')})`);
    for (const name of names) {
      const want = fs.readFileSync(path.join(replays, name.replace(/\.kvr$/, '.line')), 'utf8').trim();
      const frames = Number(/^frames (\d+)/.exec(want)[1]);
      const p = await openPage(browser, 1024, 768);
      await p.page.goto(`${url}?replay=replays/${name}`);
      const first = await waitFor(p.peek, () => {
        const shown = window.kalvern && window.kalvern.forms().filter(f => f.shown);
        return shown && shown.length ? shown[0] : null;
      }, LoadMs);
      check(first && first.full, `${name}: the first window is the game's, with no splash (${JSON.stringify(first)})`);
      // The recorded pace, and time to spare for a page that runs slow.
      const end = await waitFor(p.peek, () => {
        const s = document.getElementById('kalvern-status');
        return s && !s.hidden && s.dataset.state === 'replayed' && s.dataset.line ? s.dataset.line : null;
      }, 30000 + frames * 100);
      check(end === want, `${name}: it ends with its line (${end})`);
      check(p.problems.length === 0, `${name}: no console errors (${p.problems.join('; ')})`);
      await p.page.close();
    }

    const p = await openPage(browser, 1024, 768);
    await p.page.goto(`${url}?replay=replays/none.kvr`);
    const said = await waitFor(p.peek, () => {
      const s = document.getElementById('kalvern-recordings-said');
      return s && !s.hidden ? s.textContent : null;
    }, LoadMs);
    check(said === 'replays/none.kvr could not be loaded (404)', `a recording not there is said (${said})`);
    check(await waitFor(p.peek, () => window.kalvern.forms().some(f => f.shown && !f.full), LoadMs),
          'and the game starts as usual, with its splash');
    await p.page.close();
  } finally {
    server.close();
  }
});
