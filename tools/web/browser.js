// Shared by the web build's end-to-end tests and its benchmark: a static file server on
// the loopback interface and Debian's Chromium, headless, driven through puppeteer-core.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.png': 'image/png', '.json': 'application/json',
};

// Serves the files of root on 127.0.0.1 at a free port; resolves to {server, url}.
function serve(root) {
  root = path.resolve(root);
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let file = path.join(root, rel.endsWith('/') ? rel + 'index.html' : rel);
    if (!file.startsWith(root + path.sep)) { res.writeHead(403).end(); return; }
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404).end(); return; }
      res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                          'Cache-Control': 'no-store'});
      res.end(data);
    });
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () =>
    resolve({server, url: `http://127.0.0.1:${server.address().port}/`})));
}

// Starts Chromium headless with a fresh profile. The sandbox cannot start as root, so it
// is given up only then.
async function launch(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kalvern-chromium-'));
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
                '--hide-scrollbars', '--mute-audio', ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.KALVERN_CHROMIUM || '/usr/bin/chromium',
    headless: true, args, defaultViewport: null, pipe: true,
    protocolTimeout: 120000,
  });
  // KALVERN_E2E_THROTTLE=N runs every page N times slower, as a slow machine would, to
  // find checks that hold only at full frame rate. A page that sets its own rate keeps it.
  const rate = Number(process.env.KALVERN_E2E_THROTTLE || 1);
  if (rate > 1) {
    browser.on('targetcreated', async t => {
      if (t.type() !== 'page') return;
      const c = await t.createCDPSession().catch(() => null);
      if (c) await c.send('Emulation.setCPUThrottlingRate', {rate}).catch(() => {});
    });
  }
  const close = async () => {
    await browser.close().catch(() => {});
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return {browser, close};
}

// A page with the given viewport whose console errors and uncaught exceptions are kept.
async function openPage(browser, width, height) {
  const page = await browser.newPage();
  await page.setViewport({width, height, deviceScaleFactor: 1});
  const problems = [];
  page.on('console', m => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', e => problems.push('page error: ' + e.message));
  page.on('requestfailed', r => problems.push('request failed: ' + r.url()));
  return {page, problems, peek: await peeker(page)};
}

// Evaluates fn(arg) in the page and returns its value, without counting as a user gesture
// (puppeteer's own evaluate does count, which would let the page start its sound).
async function peeker(page) {
  const session = await page.createCDPSession();
  return async (fn, arg) => {
    const expression = `(${fn.toString()})(${JSON.stringify(arg === undefined ? null : arg)})`;
    const r = await session.send('Runtime.evaluate', {expression, returnByValue: true, awaitPromise: true});
    if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception ? r.exceptionDetails.exception.description : r.exceptionDetails.text);
    return r.result.value;
  };
}

module.exports = {serve, launch, openPage};

// The page as the screen shows it: a screenshot, decoded in the page itself (so no PNG
// library is needed here). Returns {width, height, at(x, y) -> [r, g, b]}.
async function screenPixels(page, savePath) {
  const png = await page.screenshot({type: 'png'});
  if (savePath) fs.writeFileSync(savePath, png);
  const b64 = Buffer.from(png).toString('base64');
  const peek = await peeker(page);
  const {width, height, data} = await peek(async b64 => {
    const blob = await (await fetch('data:image/png;base64,' + b64)).blob();
    const bmp = await createImageBitmap(blob);
    const c = new OffscreenCanvas(bmp.width, bmp.height);
    const ctx = c.getContext('2d');
    ctx.drawImage(bmp, 0, 0);
    const px = ctx.getImageData(0, 0, bmp.width, bmp.height).data;
    let s = '';
    for (let i = 0; i < px.length; i += 4) s += String.fromCharCode(px[i], px[i + 1], px[i + 2]);
    return {width: bmp.width, height: bmp.height, data: btoa(s)};
  }, b64);
  const rgb = Buffer.from(data, 'base64');
  return {
    width, height,
    at(x, y) { const i = (y * width + x) * 3; return [rgb[i], rgb[i + 1], rgb[i + 2]]; },
  };
}

// True when some pixel within radius of (x, y) is within tol of each channel of rgb.
function colourNear(px, x, y, rgb, radius = 2, tol = 40) {
  for (let dy = -radius; dy <= radius; ++dy)
    for (let dx = -radius; dx <= radius; ++dx) {
      const [r, g, b] = px.at(x + dx, y + dy);
      if (Math.abs(r - rgb[0]) <= tol && Math.abs(g - rgb[1]) <= tol && Math.abs(b - rgb[2]) <= tol) return true;
    }
  return false;
}

// Holds a key down for ms milliseconds: long enough for the game's per-frame poll to see.
async function hold(page, key, ms) {
  await page.keyboard.down(key);
  await new Promise(r => setTimeout(r, ms));
  await page.keyboard.up(key);
}

const sleep = ms => new Promise(r => setTimeout(r, ms));

// Holds a key down until the game has run at least `frames` more frames (each polls the
// keys once), however slowly the browser runs them, then lets it go. peek is openPage's.
async function holdFrames(page, peek, key, frames) {
  const start = await peek(() => window.kalvern.frames());
  await page.keyboard.down(key);
  const until = Date.now() + 5000;
  while (Date.now() < until && (await peek(() => window.kalvern.frames())) < start + frames) await sleep(5);
  await page.keyboard.up(key);
}

Object.assign(module.exports, {screenPixels, colourNear, hold, holdFrames, sleep});
