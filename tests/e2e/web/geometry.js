// Where things lie on the screen, printed by the game's own code (tools/geometry.cpp,
// built beside the site and run under node), so no test re-derives the tube's formulas.
// Each call gives [x, y] in screen pixels for a canvas of the given size.
'use strict';
const {execFileSync} = require('child_process');

function at(size, ...what) {
  const tool = process.env.KALVERN_GEOMETRY;
  if (!tool) throw new Error('KALVERN_GEOMETRY names no geometry tool');
  const out = execFileSync(process.execPath, ['--no-experimental-fetch', tool, '--window', ...size.map(String),
                                              ...what.map(String)], {encoding: 'utf8'});
  const [x, y] = out.trim().split(/\s+/).map(Number);
  return [x, y];
}

module.exports = {at};
