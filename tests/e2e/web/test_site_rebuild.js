// A new build reaches a player who has played an older one, with the site served by the
// server users are told to run (tools/serve-web.sh) and its files ten hours old, as after
// a copy that keeps their times, which a browser would take as fresh for another hour:
// after a rebuild that changes kalvern.wasm (and so, as the build does, the service
// worker's cache name), the first visit may still play the old game, the second plays
// the new one.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawn, execFileSync} = require('child_process');
const {run, waitFor, LoadMs} = require('./harness.js');

const root = path.join(__dirname, '../../..');
const titleShown = () => window.kalvern && window.kalvern.forms().some(f => f.shown && f.full);
const cacheName = dir => (fs.readFileSync(path.join(dir, 'sw.js'), 'utf8').match(/const CACHE = '([^']+)'/) || [])[1];

// Gives every file under dir the given age in hours.
function age(dir, hours, only = null) {
  const when = new Date(Date.now() - hours * 3600 * 1000);
  for (const e of fs.readdirSync(dir, {withFileTypes: true, recursive: true})) {
    const file = path.join(e.path || e.parentPath || dir, e.name);
    if (only && !only.includes(e.name)) continue;
    fs.utimesSync(file, when, when);
  }
}

// tools/serve-web.sh on a free port for the site in dir; resolves to {stop, url}.
function serveWeb(dir) {
  const server = spawn('bash', [path.join(root, 'tools/serve-web.sh'), '0', dir], {stdio: ['ignore', 'pipe', 'pipe']});
  return new Promise((resolve, reject) => {
    let said = '';
    server.stderr.on('data', d => { if (said.length < 4000) said += d; });
    server.stdout.on('data', d => {
      said += d;
      const m = said.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) resolve({url: m[0], stop: () => server.kill()});
    });
    server.on('exit', status => reject(new Error(`serve-web.sh ended (${status}): ${said}`)));
  });
}

run('site_rebuild', async ({browser, check, openPage}) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kalvern-site-'));
  fs.cpSync(path.resolve(process.argv[2]), dir, {recursive: true});
  age(dir, 10);
  const {url, stop} = await serveWeb(dir);
  try {
    // A visit plays the game and fills the service worker's cache.
    const visit = async name => {
      const p = await openPage(browser, 1024, 768);
      await p.page.goto(url);
      check(await waitFor(p.peek, titleShown, LoadMs), `${name}: the title screen comes up`);
      return p;
    };
    const oldName = cacheName(dir);
    let p = await visit('the first visit');
    const oldTitle = await p.peek(() => document.title);
    check(await waitFor(p.peek, async n => {
      const reg = await navigator.serviceWorker.getRegistration();
      return reg && reg.active && JSON.stringify(await caches.keys()) === JSON.stringify([n]);
    }, 15000, oldName), `the first visit fills the cache ${oldName}`);
    await p.page.close();

    // The rebuild: the module's version text changes, the worker is written as the build
    // writes it, and the new files are an hour younger than the old.
    const version = (oldName.match(/^kalvern-(\d+\.\d+\.\d+)-/) || [])[1];
    const wasm = fs.readFileSync(path.join(dir, 'kalvern.wasm'));
    const from = Buffer.from(version + '\0'), newVersion = version.replace(/\d$/, d => String((+d + 1) % 10));
    let at = wasm.indexOf(from), changed = 0;
    for (; at >= 0; at = wasm.indexOf(from, at + 1), ++changed) Buffer.from(newVersion).copy(wasm, at);
    check(changed > 0 && oldTitle.includes(version), `the module names its version ${version} (${changed} times; "${oldTitle}")`);
    fs.writeFileSync(path.join(dir, 'kalvern.wasm'), wasm);
    execFileSync('cmake', [`-DSITE=${dir}`, `-DVERSION=${version}`,
                           `-DTEMPLATE=${path.join(root, 'platform/web/sw.js.in')}`,
                           '-P', path.join(root, 'platform/web/service_worker.cmake')]);
    age(dir, 9, ['kalvern.wasm', 'sw.js']);
    const newName = cacheName(dir);
    check(newName !== oldName, `the rebuild names a new cache (${newName})`);

    // The first visit after it may play the old build while the new one is fetched.
    p = await visit('the visit after the rebuild');
    const swapped = await waitFor(p.peek, async n => {
      const reg = await navigator.serviceWorker.getRegistration();
      const keys = await caches.keys();
      return reg && reg.active && JSON.stringify(keys) === JSON.stringify([n]) && keys;
    }, 30000, newName);
    check(!!swapped, `the new build's cache replaces the old (${JSON.stringify(await p.peek(() => caches.keys()))})`);
    await p.page.close();

    p = await visit('the next visit');
    const title = await p.peek(() => document.title);
    check(title.includes(newVersion) && !title.includes(version),
          `the next visit plays the new build (title "${title}", the new build's version ${newVersion})`);
    const headers = await p.peek(async () => Promise.all(['./', 'kalvern.js', 'kalvern.wasm', 'sw.js', 'manifest.json'].map(
      async f => f + ' ' + (await fetch(f, {cache: 'no-store'})).headers.get('cache-control'))));
    check(headers.every(h => / no-cache$/.test(h)), `the server has every file checked before use (${headers.join('; ')})`);
    await p.page.close();
  } finally {
    stop();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
