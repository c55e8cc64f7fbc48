// The site as a user meets it before and around the game: opened from a file it says in
// one line that it must be served, naming the script that serves it; a module that fails
// to download is named with the server's status; the manifest names the game, its icons,
// fullscreen and landscape; after one visit the game loads and plays with the network
// off; a new build's service worker replaces the old build's cache.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {run, waitFor, LoadMs} = require('./harness.js');
const {at, laneReader} = require('./geometry.js');

const Spike = [80, 255, 110];
const {lane: markedLane} = laneReader([1024, 768]);
const titleShown = () => window.kalvern && window.kalvern.forms().some(f => f.shown && f.full);
const status = () => {
  const p = document.getElementById('kalvern-status');
  return p && !p.hidden && p.dataset.state ? [p.dataset.state, p.textContent] : null;
};

// A copy of the site in a folder of its own, to take files away or change them.
function copySite(site, leaveOut = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kalvern-site-'));
  fs.cpSync(site, dir, {recursive: true, filter: src => !leaveOut.includes(path.basename(src))});
  return dir;
}

run('site', async ({browser, url, out, check, openPage, serve, screenPixels, colourNear, sleep, holdFrames}) => {
  const site = path.resolve(process.argv[2]);

  // ---- opened from a file -------------------------------------------------------------
  {
    const p = await openPage(browser, 1024, 768);
    await p.page.goto('file://' + path.join(site, 'index.html'));
    const s = await waitFor(p.peek, status, 5000);
    check(s && s[0] === 'failed' && /served over http or https/.test(s[1]) && /tools\/serve-web\.sh/.test(s[1]) &&
          !s[1].includes('\n'), `from file:// one line says to serve it (${JSON.stringify(s)})`);
    await screenPixels(p.page, path.join(out, 'site-file.png'));
    await p.page.close();
  }

  // ---- a module that is not there -----------------------------------------------------
  {
    const dir = copySite(site, ['kalvern.wasm', 'sw.js']);
    const {server, url: missing} = await serve(dir);
    const p = await openPage(browser, 1024, 768);
    await p.page.goto(missing);
    const s = await waitFor(p.peek, status, LoadMs);
    check(s && s[0] === 'failed' && /kalvern\.wasm/.test(s[1]) && /404/.test(s[1]),
          `a missing kalvern.wasm is named with its status (${JSON.stringify(s)})`);
    await p.page.close();
    server.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }

  // ---- the manifest -------------------------------------------------------------------
  {
    const p = await openPage(browser, 1024, 768);
    await p.page.goto(url);
    check(await waitFor(p.peek, titleShown, LoadMs), 'the title screen comes up');
    const m = await p.peek(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      const man = await (await fetch(link.href)).json();
      const icons = await Promise.all(man.icons.map(async i => {
        const r = await fetch(new URL(i.src, link.href));
        const b = await createImageBitmap(await r.blob());
        return `${i.sizes}=${b.width}x${b.height}`;
      }));
      return {name: man.name, display: man.display, orientation: man.orientation, icons};
    });
    check(m.name === 'KALVERN' && m.display === 'fullscreen' && m.orientation === 'landscape' &&
          m.icons.length >= 2 && m.icons.every(s => s.split('=')[0] === s.split('=')[1]),
          `the manifest: name, fullscreen, landscape, icons of the sizes they claim (${JSON.stringify(m)})`);
    check(p.problems.length === 0, `no console errors (${p.problems.join('; ')})`);
    await p.page.close();
  }

  // ---- offline after one visit, and a new build's cache -----------------------------------
  const dir = copySite(site);
  const {server, url: own} = await serve(dir);
  const p = await openPage(browser, 1024, 768);
  await p.page.goto(own);
  check(await waitFor(p.peek, titleShown, LoadMs), 'the first visit shows the title');
  const cached = await waitFor(p.peek, async () => {
    const reg = await navigator.serviceWorker.getRegistration();
    if (!reg || !reg.active) return null;
    const keys = await caches.keys();
    return keys.length === 1 ? keys : null;
  }, 15000);
  const sw = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  const name = (sw.match(/const CACHE = '([^']+)'/) || [])[1];
  check(cached && cached[0] === name && /^kalvern-\d+\.\d+\.\d+-[0-9a-f]{16}$/.test(name),
        `one visit fills one cache named by version and hash (${JSON.stringify(cached)}, ${name})`);

  const cdp = await p.page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
  await p.page.reload();
  check(await waitFor(p.peek, titleShown, LoadMs), 'offline, a reload shows the title');
  await sleep(500);
  let px = await screenPixels(p.page, path.join(out, 'site-offline-title.png'));
  const [sx, sy] = at([1024, 768], 'spike', 1, 4);
  check(colourNear(px, sx, sy, Spike, 1), 'offline, the title screen is drawn');
  await holdFrames(p.page, p.peek, 'Enter', 2);
  // The ship blinks in first.
  let lane = -1;
  for (let i = 0; i < 40 && lane < 0; ++i) {
    lane = markedLane(await screenPixels(p.page, path.join(out, 'site-offline-game.png')));
    if (lane < 0) await sleep(100);
  }
  check(lane === 8, `offline, Enter plays a game (lane 8 is marked: ${lane})`);
  await cdp.send('Network.emulateNetworkConditions', {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1});

  // A new build: the same files under another cache name. Its worker takes over and the
  // old build's cache goes.
  const next = name.replace(/-[0-9a-f]{16}$/, '-0123456789abcdef');
  fs.writeFileSync(path.join(dir, 'sw.js'), sw.replace(name, next));
  await p.peek(async () => { const reg = await navigator.serviceWorker.getRegistration(); await reg.update(); });
  const replaced = await waitFor(p.peek, async next => {
    const keys = await caches.keys();
    return keys.length === 1 && keys[0] === next ? keys : null;
  }, 15000, next);
  check(!!replaced, `a new build's cache replaces the old one (${JSON.stringify(await p.peek(() => caches.keys()))})`);
  check(p.problems.filter(s => !/request failed/.test(s)).length === 0,
        `no console errors (${p.problems.join('; ')})`);
  await p.page.close();
  server.close();
  fs.rmSync(dir, {recursive: true, force: true});
});
