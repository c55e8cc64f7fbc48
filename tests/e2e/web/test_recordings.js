// Recorded games in the page. A game played with real keys and touches, ended with Esc, is
// saved through the page's link (clicked, and tapped on a phone); the saved file is the page's recording(), and Linux's own
// kalvern --verify prints for it the line the page's verify() gives. Files that are not
// recordings, dropped or picked, give the desktop's one-line reason on the page and the
// game plays on; a picked recording plays to its end and shows its line; ?replay= of
// another site is refused and the game plays.
'use strict';
const fs = require('fs');
const path = require('path');
const {execFileSync, spawnSync} = require('child_process');
const {run, waitFor, endedLine, LoadMs} = require('./harness.js');

const source = path.join(__dirname, '../../..');
const linux = process.env.KALVERN_LINUX_PROGRAM;
const sdlDummy = {...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy'};
const replays = path.join(source, 'tests/data/replays');

const titleShown = () => window.kalvern && window.kalvern.forms().some(f => f.shown && f.full);
const status = () => {
  const p = document.getElementById('kalvern-status');
  return p && !p.hidden ? {state: p.dataset.state, text: p.textContent, line: p.dataset.line || null} : null;
};
const said = () => {
  const s = document.getElementById('kalvern-recordings-said');
  const bar = document.getElementById('kalvern-recordings');
  return s && !s.hidden && !bar.hidden ? s.textContent : null;
};

function linuxVerify(file) {
  return execFileSync(linux, ['--verify', file], {env: sdlDummy, encoding: 'utf8'}).trim();
}
// The reason the desktop gives for a file it cannot play, without its "kalvern: ".
function linuxRefusal(file) {
  const r = spawnSync(linux, ['--replay', file], {env: sdlDummy, encoding: 'utf8'});
  return r.status === 2 ? r.stderr.trim().replace(/^kalvern: /, '') : `status ${r.status}: ${r.stderr}`;
}

run('recordings', async ({browser, url, out, check, openPage, holdFrames, hold, sleep}) => {
  if (!check(linux && fs.existsSync(linux), `the Linux program is there (KALVERN_LINUX_PROGRAM=${linux})`)) return;

  // ---- a game played, saved and verified ------------------------------------------------
  const a = await openPage(browser, 1024, 768);
  await a.page.setViewport({width: 1024, height: 768, deviceScaleFactor: 1, hasTouch: true});
  const downloads = fs.mkdtempSync(path.join(out, 'downloads-'));
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads, eventsEnabled: true});
  const completed = [];
  cdp.on('Browser.downloadProgress', e => { if (e.state === 'completed') completed.push(e.guid); });

  await a.page.goto(url);
  check(await waitFor(a.peek, titleShown, LoadMs), 'the title screen comes up');
  check(await a.peek(() => window.kalvern.recording()) === null, 'no recording before a game has ended');
  await holdFrames(a.page, a.peek, 'Enter', 3);
  // About ten seconds of play: steps, shots, a sweepcharge, and a finger on the rim.
  for (let i = 0; i < 4; ++i) {
    await hold(a.page, 'ArrowRight', 250);
    await hold(a.page, ' ', 400);
    await hold(a.page, 'ArrowLeft', 150);
    await a.page.touchscreen.touchStart(200 + 150 * i, 650);
    await sleep(700);
    await a.page.touchscreen.touchEnd();
    if (i === 2) await hold(a.page, 'Shift', 100);
    await sleep(800);
  }
  await a.page.keyboard.down('Escape');
  const ended = await endedLine(a.peek, 5000);
  await a.page.keyboard.up('Escape');
  check(ended === 'The game has ended. Press Enter or tap to play again.', `Esc ends the game as always (${ended})`);
  const link = await a.peek(() => {
    const s = document.getElementById('kalvern-save');
    return s && !s.hidden && !document.getElementById('kalvern-recordings').hidden ? s.download : null;
  });
  check(/^kalvern-\d{8}-\d{6}\.kvr$/.test(link || ''), `the page offers the game as kalvern-YYYYMMDD-HHMMSS.kvr (${link})`);
  await a.page.click('#kalvern-save');
  await waitFor(async () => completed.length > 0, null, 30000);
  const saved = path.join(downloads, link || 'none');
  check(completed.length === 1 && fs.existsSync(saved), `the link saves one file (${fs.readdirSync(downloads)})`);
  check(await a.peek(() => document.getElementById('kalvern-status').dataset.state) === 'ended',
        'saving stays on the page, which still says the game has ended');
  const bytes = Buffer.from(await a.peek(() => Array.from(window.kalvern.recording())));
  const file = fs.existsSync(saved) ? fs.readFileSync(saved) : Buffer.alloc(0);
  check(bytes.length > 36 && bytes.equals(file), `the saved file is recording()'s bytes (${file.length} and ${bytes.length} bytes)`);
  const pageLine = await a.peek(async () => {
    try { return await window.kalvern.verify(window.kalvern.recording()); } catch (e) { return 'refused: ' + e.message; }
  });
  const linuxLine = fs.existsSync(saved) ? linuxVerify(saved) : '(no file)';
  const frames = Number((/^frames (\d+) /.exec(pageLine) || [])[1] || 0);
  check(frames > 100 && /lives \d+ video [0-9a-f]{16} audio [0-9a-f]{16}$/.test(pageLine),
        `the page verifies the game it recorded (${pageLine})`);
  check(pageLine === linuxLine, `Linux's --verify prints the page's line (${linuxLine})`);
  check(a.problems.length === 0, `no console errors (${a.problems.join('; ')})`);
  await a.page.close();

  // ---- files that are not recordings ---------------------------------------------------
  const bad = fs.mkdtempSync(path.join(out, 'bad-'));
  const good = fs.readFileSync(path.join(replays, 'game-over-on-level-1.kvr'));
  const cases = [
    {name: 'random.kvr', bytes: Buffer.from(Array.from({length: 4000}, (_, i) => (i * 7919 + 13) % 251)), how: 'drop'},
    {name: 'cut.kvr', bytes: good.subarray(0, 1000), how: 'pick'},
    {name: 'big.kvr', bytes: Buffer.alloc((16 << 20) + 1), how: 'pick', says: 'big.kvr is too large for a recording'},
  ];
  // On a phone held sideways, whose finger saves the game at the end.
  const b = await openPage(browser, 844, 390);
  await b.page.setViewport({width: 844, height: 390, deviceScaleFactor: 1, hasTouch: true, isMobile: true});
  await b.page.goto(url);
  check(await waitFor(b.peek, titleShown, LoadMs), 'the title screen comes up again');
  for (const c of cases) {
    const f = path.join(bad, c.name);
    fs.writeFileSync(f, c.bytes);
    const want = c.says || `${c.name}: ${linuxRefusal(f)}`;
    if (c.how === 'drop') {
      await b.page.evaluate((name, data) => {
        const t = new DataTransfer();
        t.items.add(new File([new Uint8Array(data)], name));
        window.dispatchEvent(new DragEvent('drop', {dataTransfer: t, bubbles: true, cancelable: true}));
      }, c.name, Array.from(c.bytes));
    } else {
      const input = await b.page.$('#kalvern-recordings input[type=file]');
      await input.uploadFile(f);
    }
    // The line about this file, not the one before it.
    const line = await waitFor(b.peek, name => {
      const t = document.getElementById('kalvern-recordings-said');
      return t && !t.hidden && t.textContent.startsWith(name) ? t.textContent : null;
    }, 10000, c.name);
    check(line === want, `a ${c.how === 'drop' ? 'dropped' : 'picked'} ${c.name} says why in one line (${line})`);
    check(await b.peek(titleShown), 'and the game window stays');
  }
  // The game plays on: Enter starts one, Esc ends it, and its recording is of a game.
  await holdFrames(b.page, b.peek, 'Enter', 3);
  check(await waitFor(b.peek, () => document.getElementById('kalvern-recordings').hidden, 3000),
        'a key press takes the line away');
  await sleep(500);
  await b.page.keyboard.down('Escape');
  await waitFor(b.peek, () => document.getElementById('kalvern-status').dataset.state === 'ended', 5000);
  await b.page.keyboard.up('Escape');
  const played = await b.peek(async () => {
    const r = window.kalvern.recording();
    return r ? window.kalvern.verify(r).catch(e => 'refused: ' + e.message) : null;
  });
  check(/ lives 3 /.test(played || ''), `after them a game was played (${played})`);
  const tapName = await b.peek(() => document.getElementById('kalvern-save').download);
  await b.page.tap('#kalvern-save');
  await waitFor(async () => completed.length > 1, null, 30000);
  const tapped = path.join(downloads, tapName);
  const tappedBytes = Buffer.from(await b.peek(() => Array.from(window.kalvern.recording())));
  check(fs.existsSync(tapped) && fs.readFileSync(tapped).equals(tappedBytes), `a tap on the link saves it too (${tapName})`);
  check(b.problems.length === 0, `no console errors (${b.problems.join('; ')})`);

  // ---- a recording picked after the end plays to its end ---------------------------------
  const input = await b.page.$('#kalvern-recordings input[type=file]');
  await input.uploadFile(path.join(replays, 'game-over-on-level-1.kvr'));
  check(await waitFor(b.peek, () => window.kalvern.forms().some(f => f.shown && f.full), 10000),
        'a recording picked after the end opens the window again');
  const want = fs.readFileSync(path.join(replays, 'game-over-on-level-1.line'), 'utf8').trim();
  const end = await waitFor(b.peek, () => {
    const p = document.getElementById('kalvern-status');
    return p && !p.hidden && p.dataset.state === 'replayed' && p.dataset.line ? p.textContent : null;
  }, 120000);
  check(!!end && end.split('\n')[1] === want, `it plays to its end, which shows its line (${JSON.stringify(end)})`);
  check(!!end && end.endsWith('Press Enter or tap to play'), 'and says how to play');
  await b.page.keyboard.press('Enter');
  check(await waitFor(b.peek, () => window.kalvern && window.kalvern.forms().some(f => f.shown), LoadMs),
        'Enter then plays');
  check(b.problems.length === 0, `no console errors (${b.problems.join('; ')})`);
  await b.page.close();

  // ---- ?replay= of another site -----------------------------------------------------------
  const c = await openPage(browser, 1024, 768);
  const elsewhere = url.replace('127.0.0.1', 'localhost') + 'game.kvr';
  await c.page.goto(url + '?replay=' + encodeURIComponent(elsewhere));
  check(await waitFor(c.peek, titleShown, LoadMs), 'a page asked for a recording elsewhere comes up');
  const refused = await waitFor(c.peek, said, 3000);
  check(refused === `${elsewhere} is not a file of this site; only this site's recordings play here`,
        `and says it plays only this site's (${refused})`);
  check(await c.peek(() => window.kalvern.forms().filter(f => f.shown).length) >= 1, 'the game starts as usual');
  await c.page.close();
});
