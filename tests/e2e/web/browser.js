// Shared by the web build's end-to-end tests and its benchmark: a static file server on
// the loopback interface and Debian's Chromium, headless, driven through puppeteer-core.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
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

// Decodes the PNGs Chromium's screenshots are: 8 bits a channel, RGB or RGBA, not
// interlaced. Returns {width, height, rgb} with 3 bytes a pixel.
function decodePng(png) {
  let width = 0, height = 0, channels = 0;
  const idat = [];
  for (let pos = 8; pos + 8 <= png.length;) {
    const len = png.readUInt32BE(pos), type = png.toString('latin1', pos + 4, pos + 8);
    const data = png.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      channels = {2: 3, 6: 4}[data[9]] || 0;
      if (data[8] !== 8 || data[12] !== 0 || !channels) throw new Error('screenshot: an unexpected PNG layout');
    } else if (type === 'IDAT') {
      idat.push(data);
    } else if (type === 'IEND') {
      break;
    }
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rgb = Buffer.alloc(width * height * 3);
  let prev = Buffer.alloc(stride), cur = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const at = y * (stride + 1), filter = raw[at];
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? cur[i - channels] : 0, up = prev[i];
      const upLeft = i >= channels ? prev[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = left;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pl = Math.abs(p - left), pu = Math.abs(p - up), pul = Math.abs(p - upLeft);
        add = pl <= pu && pl <= pul ? left : pu <= pul ? up : upLeft;
      } else if (filter !== 0) {
        throw new Error(`screenshot: PNG filter ${filter}`);
      }
      cur[i] = (raw[at + 1 + i] + add) & 255;
    }
    for (let x = 0; x < width; ++x) cur.copy(rgb, (y * width + x) * 3, x * channels, x * channels + 3);
    [prev, cur] = [cur, prev];
  }
  return {width, height, rgb};
}

// The page as the screen shows it: a screenshot, decoded here rather than in the page, so
// that looking takes none of the page's own time (which a throttled page has little of).
// Returns {width, height, at(x, y) -> [r, g, b]}.
async function screenPixels(page, savePath) {
  const png = Buffer.from(await page.screenshot({type: 'png'}));
  if (savePath) fs.writeFileSync(savePath, png);
  const {width, height, rgb} = decodePng(png);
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
