// Runs the benchmark page in headless Chromium (1920 x 1080) and prints per-frame times
// of RenderFrame + presentation beside Canvas 2D drawing and presenting the same strokes.
// Usage: node bench/web/run.js BENCH_SITE_DIR [frames]
'use strict';
const path = require('path');
const web = require(path.join(__dirname, '../../tests/e2e/web/browser.js'));

(async () => {
  const site = process.argv[2];
  const frames = +(process.argv[3] || 300);
  const {server, url} = await web.serve(site);
  const {browser, close} = await web.launch();
  let failed = false;
  try {
    const {page, problems, peek} = await web.openPage(browser, 1920, 1080);
    await page.goto(`${url}bench.html?frames=${frames}`);
    const until = Date.now() + 120000;
    let r = null;
    while (!r && Date.now() < until) {
      await web.sleep(200);
      r = await peek(() => window.benchResult || null);
    }
    if (!r) throw new Error('the benchmark page gave no result: ' + problems.join('; '));
    const f = v => v.toFixed(2).padStart(7);
    console.log(`web frame at ${r.width} x ${r.height}, ${r.frames} frames, ${r.strokes} strokes (ms per frame)`);
    console.log('                          median    mean     p90     min');
    console.log(`RenderFrame + present   ${f(r.ours.median)} ${f(r.ours.mean)} ${f(r.ours.p90)} ${f(r.ours.min)}`);
    console.log(`Canvas 2D, same strokes ${f(r.canvas2d.median)} ${f(r.canvas2d.mean)} ${f(r.canvas2d.p90)} ${f(r.canvas2d.min)}`);
    console.log(`  RenderFrame alone     ${f(r.render.median)} ${f(r.render.mean)} ${f(r.render.p90)} ${f(r.render.min)}`);
    console.log(`  PresentFrame alone    ${f(r.present.median)} ${f(r.present.mean)} ${f(r.present.p90)} ${f(r.present.min)}`);
    console.log(`  bare putImageData     ${f(r.put.median)} ${f(r.put.mean)} ${f(r.put.p90)} ${f(r.put.min)}`);
    console.log(`ratio (medians): ${r.ratio.toFixed(2)} x Canvas 2D's time`);
    if (problems.length) console.log('page problems: ' + problems.join('; '));
  } catch (err) {
    console.error(err && err.stack || err);
    failed = true;
  } finally {
    await close();
    server.close();
  }
  process.exit(failed ? 1 : 0);
})();
