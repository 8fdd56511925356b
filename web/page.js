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

  function stop(message) {
    ended = true;
    status.textContent = message;
    buttons.forEach(function (button) { button.disabled = true; });
  }

  // Called by ended.js when the demo quits (Esc: status 1).
  Module['onExit'] = function (code) {
    stop('The demo has ended, with exit status ' + code + '. Reload the page to start it again.');
  };
  Module['canvas'] = canvas;
  Module['print'] = function (text) { console.log(text); };
  Module['printErr'] = function (text) { console.error(text); };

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
  requestAnimationFrame(follow);
})();
