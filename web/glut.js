// SPDX-License-Identifier: MIT
// Where the page changes what Emscripten's GLUT does, run once its runtime
// is there and before the program starts.
(function () {
  'use strict';

  // The window is the canvas, and the program's sizes (500x500, or the
  // screen's in full screen) are CSS pixels: the canvas takes that size on
  // the page, or the page's width where that is narrower (its shape kept,
  // page.css). Its drawing buffer has a pixel for each of the screen's, the
  // box's size times devicePixelRatio, and the program is told that size as
  // its window's, as after any resize: its projection stretches the same
  // picture over it, and the browser shows it without scaling.
  var canvas = Module['canvas'];
  var sized = false;

  function tell() {
    if (!ABORT) {
      Browser.updateResizeListeners(); // GLUT's calls the program's reshape
    }
  }

  // Emscripten's own sizing of the buffer would also set the box (scaled to
  // the screen in full screen) and stretch the buffer over it; the page
  // sizes the box, and the buffer follows it. Its full-screen code reads the
  // buffer's size back as widthNative and heightNative.
  function fit() {
    if (ABORT) {
      return;
    }
    canvas.style.removeProperty('width');
    canvas.style.removeProperty('height');
    var box = canvas.getBoundingClientRect();
    var ratio = window.devicePixelRatio || 1;
    var width = Math.max(1, Math.round(box.width * ratio));
    var height = Math.max(1, Math.round(box.height * ratio));
    if (width !== canvas.width || height !== canvas.height) {
      canvas.width = canvas.widthNative = width;
      canvas.height = canvas.heightNative = height;
      tell();
    }
  }

  // GLUT sizes the window through this, with the program's sizes, or with
  // the canvas's own when it reads them back (as its main loop starts, and
  // to come back from full screen): those stand for the size already asked.
  // With noUpdates GLUT tells the program the size it asked itself, and the
  // buffer's is told once it has (a microtask runs before the next frame).
  Browser.setCanvasSize = function (width, height, noUpdates) {
    if (!sized || width !== canvas.width || height !== canvas.height) {
      sized = true;
      canvas.style.setProperty('--window-width', width + 'px');
      canvas.style.setProperty('--window-aspect', width + ' / ' + height);
    }
    var before = [canvas.width, canvas.height];
    fit();
    if (noUpdates) {
      Promise.resolve().then(tell);
    } else if (canvas.width === before[0] && canvas.height === before[1]) {
      tell();
    }
  };

  // The box changes with the page's width (a phone turned), full screen and
  // the page's zoom; the ratio with the zoom and the screen the window is on.
  new ResizeObserver(fit).observe(canvas);
  // WebKit lays the full-screen canvas out at the window's size when full
  // screen begins and scales it to the screen, which no ResizeObserver sees:
  // the window's own resize, once it covers the screen, says so.
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  (function watchRatio() {
    var query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    query.addEventListener('change', function changed() {
      query.removeEventListener('change', changed);
      fit();
      watchRatio();
    });
  })();

  // GLUT takes from the browser every key it hands the program
  // (preventDefault), so that arrows and Space do not scroll the page. Two
  // uses stay the page's as well: Tab moves the focus between its controls,
  // and Enter or Space presses the button that has it. The program still
  // gets the key.
  var glutKeydown = GLUT.onKeydown;
  GLUT.onKeydown = function (event) {
    var pressesButton = (event.key === 'Enter' || event.key === ' ') && event.target instanceof HTMLButtonElement;
    if (event.key !== 'Tab' && !pressesButton) {
      glutKeydown(event);
      return;
    }
    glutKeydown({
      keyCode: event.keyCode, shiftKey: event.shiftKey, ctrlKey: event.ctrlKey, altKey: event.altKey,
      metaKey: event.metaKey, preventDefault: function () {},
    });
  };
})();
