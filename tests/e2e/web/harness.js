// A small harness for the browser tests: named checks, each failure reported with what
// was seen; the process exits non-zero when any failed. The site folder is argv[2].
'use strict';
const path = require('path');
const web = require(path.join(__dirname, 'browser.js'));

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures += 1;
  return ok;
}

// Runs body(ctx) with a served site and a launched browser; ends the process.
async function run(name, body, launchArgs = []) {
  const site = process.argv[2];
  const out = process.env.KALVERN_E2E_OUT || path.join(site, '..', 'e2e-web');
  require('fs').mkdirSync(out, {recursive: true});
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
  console.log(`${name}: ${failures === 0 ? 'passed' : failures + ' check(s) failed'} in ${((Date.now() - t0) / 1000).toFixed(1)} s`);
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

// How long a page may take to load and show its first form. Loading compiles the game's
// WebAssembly, which on a small machine running other browsers beside can take seconds.
const LoadMs = 30000;

module.exports = {run, waitFor, check, LoadMs};
