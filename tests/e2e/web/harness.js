// A small harness for the browser tests: named checks, each failure reported with what
// was seen; the process exits non-zero when any failed. The site folder is argv[2].
'use strict';
const fs = require('fs');
const path = require('path');
const web = require(path.join(__dirname, 'browser.js'));

let failures = 0, log = null;
function check(ok, what) {
  const line = `${ok ? 'ok  ' : 'FAIL'} ${what}`;
  console.log(line);
  if (log !== null) fs.appendFileSync(log, line + '\n');
  if (!ok) failures += 1;
  return ok;
}

// Each run writes its screenshots and log.txt to a folder of its own, so runs side by side
// never overwrite each other's. A passing run's folder then replaces the script's last one
// (<out>/<script>); a failing run's stays under its time and process id, and is named.
function runFolder(base) {
  const script = path.basename(process.argv[1], '.js');
  const stamp = new Date().toISOString().replace(/[-:]/g, '').replace(/\..*/, '');
  const own = path.join(base, `${script}.${stamp}.${process.pid}`);
  fs.mkdirSync(own, {recursive: true});
  const keep = passed => {
    if (!passed) return own;
    const last = path.join(base, script);
    try {
      fs.rmSync(last, {recursive: true, force: true});
      fs.renameSync(own, last);
      return last;
    } catch (err) {  // another run's passing folder got there first
      fs.rmSync(own, {recursive: true, force: true});
      return last;
    }
  };
  return {own, keep};
}

// Runs body(ctx) with a served site and a launched browser; ends the process.
async function run(name, body, launchArgs = []) {
  const site = process.argv[2];
  const folder = runFolder(process.env.KALVERN_E2E_OUT || path.join(site, '..', 'e2e-web'));
  const out = folder.own;
  log = path.join(out, 'log.txt');
  const {server, url} = await web.serve(site);
  const {browser, close} = await web.launch(launchArgs);
  const t0 = Date.now();
  try {
    await body({browser, url, out, check, ...web});
  } catch (err) {
    check(false, `${name}: ${err && err.stack || err}`);
  } finally {
    await close();
    server.close();
  }
  const took = `${((Date.now() - t0) / 1000).toFixed(1)} s`;
  const kept = folder.keep(failures === 0);
  console.log(failures === 0 ? `${name}: passed in ${took} (screenshots in ${kept})`
                             : `${name}: ${failures} check(s) failed in ${took}; screenshots and log kept in ${kept}`);
  process.exit(failures === 0 ? 0 : 1);
}

// Waits until fn() in the page is truthy, up to ms; returns its last value. peek is the
// page's evaluator from openPage.
async function waitFor(peek, fn, ms, arg) {
  const until = Date.now() + ms;
  let v;
  do {
    v = await peek(fn, arg);
    if (v) return v;
    await web.sleep(50);
  } while (Date.now() < until);
  return v;
}

// The line the page shows once a game has ended, waited for up to
// ms; otherwise what the last look found.
function endedLine(peek, ms) {
  return waitFor(peek, () => {
    const p = document.getElementById('kalvern-status');
    return p && !p.hidden && p.dataset.state === 'ended' && p.textContent;
  }, ms);
}

// How long a page may take to load and show its first form. Loading compiles the game's
// WebAssembly, which on a small machine running other browsers beside can take seconds.
const LoadMs = 30000;

module.exports = {run, waitFor, endedLine, check, LoadMs};
