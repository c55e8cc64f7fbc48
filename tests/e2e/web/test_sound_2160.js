// The sound holds on a slow machine at 3840 x 2160 (see sound_load.js).
'use strict';
require('./sound_load.js').soundUnderLoad('sound-3840x2160', [3840, 2160], 6, 60, 0.05);
