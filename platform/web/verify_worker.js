// Verifies one recording away from the page's thread: the program built for it
// (kalvern_verify.js) runs its --verify on the bytes, put in a file in its memory, and the
// line it prints goes back to the page, or the one-line reason it refuses them.
'use strict';
self.onmessage = event => {
  const bytes = event.data;
  const out = [], err = [];
  self.Module = {
    noInitialRun: true,
    print: text => out.push(text),
    printErr: text => err.push(text),
    onRuntimeInitialized: () => {
      try {
        self.Module.FS.writeFile('/recording.kvr', bytes);
        self.Module.callMain(['--verify', '/recording.kvr']);
      } catch (e) {
        // The program's own exit is no failure; anything else is said.
        if (!(e && e.name === 'ExitStatus')) err.push(String(e && e.message || e));
      }
      const line = out.find(t => t.startsWith('frames '));
      if (line) self.postMessage({line});
      else self.postMessage({error: (err.find(t => t.startsWith('kalvern: ')) || err[0] || 'no line came').replace(/^kalvern: /, '')});
    },
  };
  importScripts('kalvern_verify.js');
};
