// SPDX-License-Identifier: MIT
// How the demo ends in a page. Esc calls exit(1), and Emscripten throws its
// ExitStatus out of the key handler, but its runtime lives on: GLUT goes on
// drawing, and keys still reach the program. This catches the ExitStatus,
// stops the runtime (every later callback of it returns at once), keeps keys
// from GLUT's handlers, and tells the page, as the end of a process would.
var demoEnded = false;
['keydown', 'keyup'].forEach(function (type) {
  // Before GLUT's own, which it adds when the program starts.
  window.addEventListener(type, function (event) {
    if (demoEnded) {
      event.stopImmediatePropagation();
    }
  }, true);
});
window.addEventListener('error', function (event) {
  if (!(event.error instanceof ExitStatus)) {
    return;
  }
  event.preventDefault();
  demoEnded = true;
  ABORT = true;
  if (Module['onExit']) {
    Module['onExit'](event.error.status);
  }
});
