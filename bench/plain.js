// SPDX-License-Identifier: MIT
// The benchmark's reference: the demo's four triangles drawn by hand with
// WebGL 1, as cheaply as a page can draw them: one buffer made once, a clear
// and a draw each animation frame. bench/web.mjs serves it in the demo's own
// page, in place of the program's script, so that the two differ in how
// they draw alone. D switches the depth test off and on.
(function () {
  'use strict';

  var canvas = document.getElementById('canvas');
  var gl = canvas.getContext('webgl', {alpha: false, depth: true, stencil: false, antialias: false});

  // The triangle, and where each of the four copies goes: the front one in
  // the middle (z = 0); one behind (z = -1) a little to the left, and the
  // same turned by 45 degrees; a front one of half size to the right. Drawn
  // in this order.
  var corners = [[0.5, -0.5, 1, 0, 0], [0, 0.5, 0, 1, 0], [-0.5, -0.5, 0, 0, 1]];
  var turn = Math.PI / 4;
  var copies = [
    function (x, y) { return [x, y, 0]; },
    function (x, y) { return [x - 0.2, y, -1]; },
    function (x, y) {
      return [Math.cos(turn) * x - Math.sin(turn) * y - 0.2, Math.sin(turn) * x + Math.cos(turn) * y, -1];
    },
    function (x, y) { return [0.5 * x + 0.5, 0.5 * y, 0]; },
  ];
  // The projection's depth: the volume reaches from z = +1 to z = -20.
  var near = -1;
  var far = 20;
  var vertices = [];
  copies.forEach(function (place) {
    corners.forEach(function (corner) {
      var at = place(corner[0], corner[1]);
      vertices.push(at[0], at[1], (-2 * at[2] - (far + near)) / (far - near), corner[2], corner[3], corner[4]);
    });
  });

  function shader(type, source) {
    var made = gl.createShader(type);
    gl.shaderSource(made, source);
    gl.compileShader(made);
    return made;
  }
  var program = gl.createProgram();
  gl.attachShader(program, shader(gl.VERTEX_SHADER,
    'attribute vec3 position; attribute vec3 color; varying vec3 shade;\n' +
    'void main() { gl_Position = vec4(position, 1.0); shade = color; }'));
  gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
    'precision mediump float; varying vec3 shade;\n' +
    'void main() { gl_FragColor = vec4(shade, 1.0); }'));
  gl.bindAttribLocation(program, 0, 'position');
  gl.bindAttribLocation(program, 1, 'color');
  gl.linkProgram(program);
  gl.useProgram(program);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(vertices), gl.STATIC_DRAW);
  gl.vertexAttribPointer(0, 3, gl.FLOAT, false, 24, 0);
  gl.vertexAttribPointer(1, 3, gl.FLOAT, false, 24, 12);
  gl.enableVertexAttribArray(0);
  gl.enableVertexAttribArray(1);
  gl.clearColor(0.93, 0.93, 0.93, 0);
  gl.enable(gl.DEPTH_TEST);
  gl.depthFunc(gl.LEQUAL);

  window.addEventListener('keydown', function (event) {
    if (event.key === 'd' || event.key === 'D') {
      (gl.isEnabled(gl.DEPTH_TEST) ? gl.disable : gl.enable).call(gl, gl.DEPTH_TEST);
    }
  });

  // A pixel of the buffer for each of the screen's.
  function frame() {
    var box = canvas.getBoundingClientRect();
    var width = Math.max(1, Math.round(box.width * devicePixelRatio));
    var height = Math.max(1, Math.round(box.height * devicePixelRatio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      gl.viewport(0, 0, width, height);
    }
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    gl.drawArrays(gl.TRIANGLES, 0, vertices.length / 6);
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);
})();
