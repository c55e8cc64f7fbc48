// Where things lie on the screen, printed by the game's own code (tests/e2e/geometry.cpp,
// built beside the site and run under node), so no test re-derives the tube's formulas.
// Each call gives [x, y] in screen pixels for a canvas of the given size; `many` asks for
// a list of points in one run of the tool, for a test that samples many.
'use strict';
const {execFileSync} = require('child_process');

function many(size, queries) {
  const tool = process.env.KALVERN_GEOMETRY;
  if (!tool) throw new Error('KALVERN_GEOMETRY names no geometry tool');
  const out = execFileSync(process.execPath, ['--no-experimental-fetch', tool, '--window', ...size.map(String),
                                              ...queries.flat().map(String)], {encoding: 'utf8'});
  const points = out.trim().split('\n').map(line => line.trim().split(/\s+/).map(Number));
  if (points.length !== queries.length) throw new Error(`the geometry tool gave ${points.length} points for ${queries.length}`);
  return points;
}

function at(size, ...what) {
  return many(size, [what])[0];
}

module.exports = {at, many};

// Where the frame lands in a client area of the given size: {scale, x, y} (its top-left
// corner before rounding), from the game's own placement.
function frame(size) {
  const tool = process.env.KALVERN_GEOMETRY;
  if (!tool) throw new Error('KALVERN_GEOMETRY names no geometry tool');
  const out = execFileSync(process.execPath, ['--no-experimental-fetch', tool, 'frame', ...size.map(String)],
                           {encoding: 'utf8'});
  const [scale, x, y] = out.trim().split(/\s+/).map(Number);
  return {scale, x, y};
}

module.exports.frame = frame;
