// The sound holds on a slow machine at 1920 x 1080 (see sound_load.js).
'use strict';
require('./sound_load.js').soundUnderLoad('sound-1920x1080', [1920, 1080], 6, 60, 0.005);
