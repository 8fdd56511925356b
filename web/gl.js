// SPDX-License-Identifier: MIT
// The OpenGL 1 calls the demo makes, over WebGL 1, linked in place of
// Emscripten's emulation of fixed-function GL (--js-library). Only what the
// program uses, done the way a hand-written WebGL page would: the vertices of
// a frame's glBegin/glEnd are put through the matrices here, as they come,
// into one buffer, drawn with one drawArrays when the frame ends (glFlush,
// the swap) or before anything that changes how it would be drawn. One small
// shader, one buffer, set up once when the context is made.
mergeInto(LibraryManager.library, {
  $GL1__postset: 'GL1.reset();',
  $GL1: {
    gl: null,
    // Each vertex: clip-space x, y, z, w and the colour's r, g, b.
    floatsPerVertex: 7,
    vertices: null, // Float32Array, grown when a frame needs more
    count: 0, // vertices waiting to be drawn
    buffer: null,
    kept: null, // Float32Array, what the buffer holds
    color: [1, 1, 1],
    mode: 0, // of the glBegin in progress, 0 outside one
    depthTest: false,
    // Column-major 4x4 matrices; a stack of each, the top being current.
    modelview: null,
    projection: null,
    stack: null, // the current mode's stack
    combined: null, // projection times modelview, made when a vertex needs it

    reset: function () {
      GL1.modelview = [GL1.identity()];
      GL1.projection = [GL1.identity()];
      GL1.stack = GL1.modelview;
      GL1.vertices = new Float32Array(GL1.floatsPerVertex * 48);
    },

    identity: function () {
      var m = new Float64Array(16);
      m[0] = m[5] = m[10] = m[15] = 1;
      return m;
    },

    product: function (a, b) {
      var m = new Float64Array(16);
      for (var column = 0; column < 4; ++column) {
        for (var row = 0; row < 4; ++row) {
          var sum = 0;
          for (var k = 0; k < 4; ++k) {
            sum += a[k * 4 + row] * b[column * 4 + k];
          }
          m[column * 4 + row] = sum;
        }
      }
      return m;
    },

    // The current matrix times m (as glMultMatrix does).
    multiply: function (m) {
      GL1.stack[GL1.stack.length - 1] = GL1.product(GL1.stack[GL1.stack.length - 1], m);
      GL1.combined = null;
    },

    // Called by GLUT once the window's context is there.
    attach: function (gl) {
      GL1.gl = gl;
      function shader(type, source) {
        var made = gl.createShader(type);
        gl.shaderSource(made, source);
        gl.compileShader(made);
        return made;
      }
      var program = gl.createProgram();
      gl.attachShader(program, shader(gl.VERTEX_SHADER,
        'attribute vec4 position; attribute vec3 color; varying vec3 shade;\n' +
        'void main() { gl_Position = position; shade = color; }'));
      gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
        'precision mediump float; varying vec3 shade;\n' +
        'void main() { gl_FragColor = vec4(shade, 1.0); }'));
      gl.bindAttribLocation(program, 0, 'position');
      gl.bindAttribLocation(program, 1, 'color');
      gl.linkProgram(program);
      gl.useProgram(program);
      GL1.buffer = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, GL1.buffer);
      var stride = GL1.floatsPerVertex * 4;
      gl.vertexAttribPointer(0, 4, gl.FLOAT, false, stride, 0);
      gl.vertexAttribPointer(1, 3, gl.FLOAT, false, stride, 16);
      gl.enableVertexAttribArray(0);
      gl.enableVertexAttribArray(1);
    },

    // Draws the vertices collected so far. The buffer keeps what it was
    // last given: where that is what the frame draws again (the same
    // picture, frame after frame), it is drawn as it is.
    draw: function () {
      if (GL1.count === 0) {
        return;
      }
      var gl = GL1.gl;
      var floats = GL1.count * GL1.floatsPerVertex;
      var vertices = GL1.vertices.subarray(0, floats);
      var kept = GL1.kept;
      var same = kept !== null && kept.length === floats;
      for (var i = 0; same && i < floats; ++i) {
        same = kept[i] === vertices[i];
      }
      if (!same) {
        GL1.kept = new Float32Array(vertices);
        gl.bufferData(gl.ARRAY_BUFFER, GL1.kept, gl.STATIC_DRAW);
      }
      gl.drawArrays(gl.TRIANGLES, 0, GL1.count);
      GL1.count = 0;
    },
  },

  glBegin__deps: ['$GL1'],
  glBegin: function (mode) {
    if (mode !== 0x0004 /* GL_TRIANGLES */) {
      throw new Error('glBegin: only GL_TRIANGLES is drawn here, not mode ' + mode);
    }
    GL1.mode = mode;
  },

  glEnd__deps: ['$GL1'],
  glEnd: function () {
    GL1.mode = 0;
  },

  glColor3f__deps: ['$GL1'],
  glColor3f: function (r, g, b) {
    GL1.color[0] = r;
    GL1.color[1] = g;
    GL1.color[2] = b;
  },

  glVertex2f__deps: ['$GL1'],
  glVertex2f: function (x, y) {
    if (!GL1.combined) {
      GL1.combined = GL1.product(GL1.projection[GL1.projection.length - 1], GL1.modelview[GL1.modelview.length - 1]);
    }
    var n = GL1.floatsPerVertex;
    if ((GL1.count + 1) * n > GL1.vertices.length) {
      var grown = new Float32Array(GL1.vertices.length * 2);
      grown.set(GL1.vertices);
      GL1.vertices = grown;
    }
    var v = GL1.vertices;
    var at = GL1.count * n;
    var t = GL1.combined;
    // (x, y, 0, 1) through the matrices.
    v[at] = t[0] * x + t[4] * y + t[12];
    v[at + 1] = t[1] * x + t[5] * y + t[13];
    v[at + 2] = t[2] * x + t[6] * y + t[14];
    v[at + 3] = t[3] * x + t[7] * y + t[15];
    v[at + 4] = GL1.color[0];
    v[at + 5] = GL1.color[1];
    v[at + 6] = GL1.color[2];
    ++GL1.count;
  },

  glMatrixMode__deps: ['$GL1'],
  glMatrixMode: function (mode) {
    GL1.stack = mode === 0x1701 /* GL_PROJECTION */ ? GL1.projection : GL1.modelview;
  },

  glLoadIdentity__deps: ['$GL1'],
  glLoadIdentity: function () {
    GL1.stack[GL1.stack.length - 1] = GL1.identity();
    GL1.combined = null;
  },

  glPushMatrix__deps: ['$GL1'],
  glPushMatrix: function () {
    GL1.stack.push(GL1.stack[GL1.stack.length - 1].slice());
  },

  glPopMatrix__deps: ['$GL1'],
  glPopMatrix: function () {
    if (GL1.stack.length > 1) {
      GL1.stack.pop();
      GL1.combined = null;
    }
  },

  glTranslatef__deps: ['$GL1'],
  glTranslatef: function (x, y, z) {
    var m = GL1.identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    GL1.multiply(m);
  },

  glScalef__deps: ['$GL1'],
  glScalef: function (x, y, z) {
    var m = GL1.identity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    GL1.multiply(m);
  },

  // As glRotate defines it: by angle degrees about the axis (x, y, z).
  glRotatef__deps: ['$GL1'],
  glRotatef: function (angle, x, y, z) {
    var length = Math.sqrt(x * x + y * y + z * z);
    if (length === 0) {
      return;
    }
    x /= length;
    y /= length;
    z /= length;
    var radians = angle * Math.PI / 180;
    var c = Math.cos(radians);
    var s = Math.sin(radians);
    var d = 1 - c;
    var m = GL1.identity();
    m[0] = x * x * d + c;
    m[1] = y * x * d + z * s;
    m[2] = x * z * d - y * s;
    m[4] = x * y * d - z * s;
    m[5] = y * y * d + c;
    m[6] = y * z * d + x * s;
    m[8] = x * z * d + y * s;
    m[9] = y * z * d - x * s;
    m[10] = z * z * d + c;
    GL1.multiply(m);
  },

  glOrtho__deps: ['$GL1'],
  glOrtho: function (left, right, bottom, top, near, far) {
    var m = GL1.identity();
    m[0] = 2 / (right - left);
    m[5] = 2 / (top - bottom);
    m[10] = -2 / (far - near);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(far + near) / (far - near);
    GL1.multiply(m);
  },

  glViewport__deps: ['$GL1'],
  glViewport: function (x, y, width, height) {
    GL1.draw();
    GL1.gl.viewport(x, y, width, height);
  },

  glClearColor__deps: ['$GL1'],
  glClearColor: function (r, g, b, a) {
    GL1.draw();
    GL1.gl.clearColor(r, g, b, a);
  },

  glClearDepth__deps: ['$GL1'],
  glClearDepth: function (depth) {
    GL1.draw();
    GL1.gl.clearDepth(depth);
  },

  glClear__deps: ['$GL1'],
  glClear: function (mask) {
    GL1.draw();
    GL1.gl.clear(mask);
  },

  glEnable__deps: ['$GL1'],
  glEnable: function (cap) {
    if (cap !== 0x0B71 /* GL_DEPTH_TEST */) {
      throw new Error('glEnable: only GL_DEPTH_TEST is kept here, not ' + cap);
    }
    if (!GL1.depthTest) {
      GL1.draw();
      GL1.depthTest = true;
      GL1.gl.enable(cap);
    }
  },

  glDisable__deps: ['$GL1'],
  glDisable: function (cap) {
    if (cap !== 0x0B71 /* GL_DEPTH_TEST */) {
      throw new Error('glDisable: only GL_DEPTH_TEST is kept here, not ' + cap);
    }
    if (GL1.depthTest) {
      GL1.draw();
      GL1.depthTest = false;
      GL1.gl.disable(cap);
    }
  },

  glIsEnabled__deps: ['$GL1'],
  glIsEnabled: function (cap) {
    return cap === 0x0B71 /* GL_DEPTH_TEST */ && GL1.depthTest ? 1 : 0;
  },

  glDepthFunc__deps: ['$GL1'],
  glDepthFunc: function (func) {
    GL1.draw();
    GL1.gl.depthFunc(func);
  },

  // The browser shows the frame when the task that drew it ends; what is
  // left is to draw what was collected.
  glFlush__deps: ['$GL1'],
  glFlush: function () {
    GL1.draw();
  },
});
