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

// The ship's lane read from a screenshot: the lane both of whose radial lines are drawn in
// the mark colour. A line counts as marked when most of five points spread down it are: a
// sweepcharge's particles and the shots are near that colour, and a dot of them on a
// neighbour's line must not read as the ship one lane over, nor an enemy crossing the
// ship's line as no ship. The points lie far enough apart that one dot lights one at most.
// `marks` lists the [rgb, tolerance] a point may match: a canvas scaled down may keep only
// a line's glow. Returns {lanes(px): every lane so marked, lane(px): the one such lane, or
// -1 unless exactly one is}.
const Mark = [255, 240, 120];
const MarkDepths = [0.3, 0.4, 0.5, 0.6, 0.7];
function laneReader(size, {level = 1, marks = [[Mark, 20]]} = {}) {
  const {colourNear} = require('./browser.js');
  const Lines = [...Array(17).keys()];  // line 16 of a closed tube is line 0 again
  const points = many(size, Lines.flatMap(i => MarkDepths.map(z => ['radial', level, i, z, z])));
  const lanes = px => {
    const marked = Lines.map(i => points.slice(i * MarkDepths.length, (i + 1) * MarkDepths.length)
      .filter(([x, y]) => marks.some(([rgb, tol]) => colourNear(px, x, y, rgb, 2, tol))).length * 2 > MarkDepths.length);
    return [...Array(16).keys()].filter(k => marked[k] && marked[k + 1]);
  };
  const lane = px => {
    const found = lanes(px);
    return found.length === 1 ? found[0] : -1;
  };
  return {lanes, lane};
}

Object.assign(module.exports, {Mark, laneReader});
