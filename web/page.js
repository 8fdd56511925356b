// SPDX-License-Identifier: MIT
// The page around the demo, run before the program: F1 kept from the
// browser, the buttons that send the demo its keys, the explanation that
// follows the depth test as the program has it, and what the page says when
// the browser cannot draw. Emscripten's own Module is the program's side.
(function () {
  'use strict';

  var canvas = document.getElementById('canvas');
  var status = document.getElementById('status');
  var buttons = Array.prototype.slice.call(document.querySelectorAll('#keys button'));
  var ended = false;

  // F1 belongs to the demo (full screen), not to the browser's help; also
  // once the demo has ended. First of all the page's listeners.
  window.addEventListener('keydown', function (event) {
    if (event.key === 'F1') {
      event.preventDefault();
    }
  }, true);

  // The keyboard stays the visitor's: the toolkit hands the program every key
  // it knows, and takes each from the browser (preventDefault). The program
  // uses d, D and Esc (F1 above); every other key still reaches it, and the
  // browser also does with it what it does in any page: arrows, Space,
  // PageUp/PageDown and Home/End scroll, F5 reloads, Alt+Left goes back,
  // Ctrl and + zooms, Tab moves the focus, Enter presses a button. Before
  // the toolkit's own listeners, which come when the program starts.
  function isTheDemosKey(event) {
    var plain = !event.ctrlKey && !event.altKey && !event.metaKey;
    return event.key === 'F1' || (plain && (event.key === 'd' || event.key === 'D' || event.key === 'Escape'));
  }
  function keepTheBrowsersKeys(event) {
    if (!isTheDemosKey(event)) {
      Object.defineProperty(event, 'preventDefault', {value: function () {}});
    }
  }
  window.addEventListener('keydown', keepTheBrowsersKeys, true);
  window.addEventListener('keyup', keepTheBrowsersKeys, true);

  // A button sends its key as the keyboard does: a keydown and a keyup with
  // the key's name, place and legacy code (which Emscripten's GLUT reads),
  // so that the program cannot tell them apart. The press of the button is a user's gesture, so that F1 may
  // take the screen.
  function sendKey(button) {
    var keyCode = Number(button.getAttribute('data-key-code'));
    ['keydown', 'keyup'].forEach(function (type) {
      var event = new KeyboardEvent(type, {
        key: button.getAttribute('data-key'), code: button.getAttribute('data-code'),
        keyCode: keyCode, which: keyCode, bubbles: true, cancelable: true, composed: true,
      });
      // An engine that leaves the legacy codes out of the event's init.
      if (event.keyCode !== keyCode) {
        Object.defineProperty(event, 'keyCode', {value: keyCode});
        Object.defineProperty(event, 'which', {value: keyCode});
      }
      button.dispatchEvent(event);
    });
  }
  buttons.forEach(function (button) {
    button.addEventListener('click', function () { sendKey(button); });
  });
  var depthButton = document.querySelector('#keys button[data-key="d"]');

  // The explanation of what the picture shows: the paragraph of the state
  // the depth test is in, as the program's WebGL context says each frame.
  var states = document.querySelectorAll('#depth-state [data-state]');
  var shown = null;
  function show(state) {
    if (state === shown) {
      return;
    }
    shown = state;
    for (var i = 0; i < states.length; ++i) {
      states[i].hidden = states[i].getAttribute('data-state') !== state;
    }
    if (state !== 'ended') {
      depthButton.setAttribute('aria-pressed', String(state === 'on'));
    }
  }
  var cannot = false; // draw: no WebGL
  function follow() {
    var gl = Module['ctx'];
    if (cannot) {
      return;
    }
    if (ended) {
      show('ended');
      return;
    }
    if (gl) {
      show(gl.isEnabled(gl.DEPTH_TEST) ? 'on' : 'off');
    }
    requestAnimationFrame(follow);
  }

  // In full screen (F1) the stage has the screen: the canvas, with the
  // buttons and the state's sentence below it (page.css), so that Tab
  // reaches them there. Nothing moves in or out of it, so the focus stays
  // where it was; where that is outside the stage (the page's body, a code
  // block), hidden under the full screen, the canvas takes it, as a window
  // that takes the screen takes the keyboard.
  var stage = document.getElementById('stage');
  Module['fullScreenBox'] = stage;
  function followFullScreen() {
    var box = document.fullscreenElement || document.webkitFullscreenElement;
    if (box === stage && !stage.contains(document.activeElement)) {
      canvas.focus({preventScroll: true});
    }
  }
  document.addEventListener('fullscreenchange', followFullScreen);
  document.addEventListener('webkitfullscreenchange', followFullScreen);

  function stop(message) {
    ended = true;
    status.textContent = message;
    var hadFocus = buttons.indexOf(document.activeElement) !== -1;
    buttons.forEach(function (button) { button.disabled = true; });
    // A button that is disabled loses the focus: the canvas takes it.
    if (hadFocus) {
      canvas.focus({preventScroll: true});
    }
  }

  // Called by ended.js when the demo quits (Esc: status 1).
  Module['onExit'] = function (code) {
    stop('The demo has ended, with exit status ' + code + '. Reload the page to start it again.');
  };
  Module['canvas'] = canvas;
  // The module's address carries the release as the script's does (?v=).
  var release = document.currentScript ? new URL(document.currentScript.src).search : '';
  Module['locateFile'] = function (path, directory) { return directory + path + release; };
  Module['print'] = function (text) { console.log(text); };
  // The runtime's own notices (of its GL emulation) come as the program's
  // standard error: warnings, not errors.
  Module['printErr'] = function (text) {
    (/^WARNING: /.test(text) ? console.warn : console.error)(text);
  };

  // The demo draws with WebGL. Where the browser has none (switched off, or
  // no driver it trusts), the page says so with the browser's reason, and
  // the program, which could not draw a frame, goes no further. Nothing is
  // tried before the program starts, so that its module is asked for at once:
  // GLUT finds out when it makes the window (web/glut.js).
  function cannotDraw(reason) {
    cannot = true;
    canvas.hidden = true;
    stop('This browser cannot show the demo: it draws with WebGL, which the browser does not offer here. ' +
         'The browser says: \u201c' + reason + '\u201d. WebGL may be switched off in its settings (often ' +
         'as \u201chardware acceleration\u201d), or the computer\u2019s graphics may not allow it; another ' +
         'browser may work.');
  }
  Module['onNoWebGL'] = cannotDraw;
  if (typeof WebGLRenderingContext === 'undefined') {
    Module['noInitialRun'] = true;
    cannotDraw('this browser has no WebGL at all');
    return;
  }
  Module['preRun'] = [waitForThePage];
  requestAnimationFrame(follow);
  keepOffline();

  // The program starts once the browser has shown the page's first frame.
  // Its window's WebGL context is made in one call that waits for the
  // browser's GPU process, and that process is busy with the page's first
  // frame until it is on the screen: asked for before that, the context
  // holds the page's main thread (and with it a visitor's first tap or key)
  // for as long; asked for after it, it is made without that wait. The
  // browser says when the frame is shown (the first contentful paint's
  // timing). Where it does not say, the program starts at once; where it is
  // slow to (a page opened in the background is not painted), after a
  // second at the latest.
  function waitForThePage() {
    var types = (typeof PerformanceObserver !== 'undefined' && PerformanceObserver.supportedEntryTypes) || [];
    if (types.indexOf('paint') === -1) {
      return;
    }
    addRunDependency('the page shown');
    var waiting = true;
    function start() {
      if (waiting) {
        waiting = false;
        observer.disconnect();
        clearTimeout(latest);
        removeRunDependency('the page shown');
      }
    }
    var latest = setTimeout(start, 1000);
    var observer = new PerformanceObserver(function (list) {
      if (list.getEntriesByName('first-contentful-paint').length) {
        start();
      }
    });
    observer.observe({type: 'paint', buffered: true});
  }

  // The page's files are kept by its service worker (sw.js) on the first
  // visit, so that it starts again offline; a new release's worker takes the
  // new files.
  function keepOffline() {
    if ('serviceWorker' in navigator && window.isSecureContext) {
      // Asked on each visit whether a new release's worker is there.
      navigator.serviceWorker.register('sw.js', {updateViaCache: 'none'}).then(function (registration) {
        return registration.update();
      }).catch(function (error) {
        console.warn('The page cannot be kept for offline use: ' + error);
      });
    }
  }
})();
