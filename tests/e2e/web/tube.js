// Where the level-1 tube (the ellipse) lies on the 1024 x 768 canvas, worked out from the
// tube's own formulas, independently of the game: rim point i at depth z, and the middle
// of a lane. With a presentation scale and offset, in screen pixels. For a test that
// samples many depths at once, where asking the game's own geometry tool (geometry.js)
// would start a process per point.
'use strict';

function rim(i, z) {
  const a = ((i % 16 + 16) % 16) * 2 * Math.PI / 16 + Math.PI / 2;
  const f = 1 / (5.2 * z + 1);
  return [512 + Math.cos(a) * 315 * f, 384 + 35 + 0.88 * Math.sin(a) * 315 * f];
}

function lane(k, z) {
  const p = rim(k, z), q = rim(k + 1, z);
  return [(p[0] + q[0]) / 2, (p[1] + q[1]) / 2];
}

// A canvas point on the screen, for a frame scaled by s and placed at (ox, oy).
function onScreen(p, s = 1, ox = 0, oy = 0) {
  return [Math.round(ox + p[0] * s), Math.round(oy + p[1] * s)];
}

// The point a fraction t of the way along radial line i, from depth z1 to z2.
function radial(i, z1, z2, t = 0.5) {
  const a = rim(i, z1), b = rim(i, z2);
  return [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t];
}

// The point a fraction t of the way along the near rim from point k to point k + 1 (away
// from the lane's middle, where the lane's spike is drawn over the rim).
function nearRim(k, t = 0.25) {
  const a = rim(k, 0), b = rim(k + 1, 0);
  return [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t];
}

module.exports = {rim, lane, onScreen, radial, nearRim};
