// SPDX-License-Identifier: MIT
// node bench/web.mjs ROUNDS PAGE [NAME=FOLDER]...
//
// Measures the demo's page (the folder PAGE, as its download unpacks)
// side by side with a plain WebGL page, the reference: the same page with
// bench/plain.js, which draws the same picture by hand, in place of the
// program's script. Any other pages named are measured beside them (another
// build of the demo's page). In Debian's Chromium (headless, software GL),
// driven over its DevTools protocol on a pipe; each page is served by a
// small server of this script's own, compressed (gzip) as a static host
// would. The pages take turns, round by round, and the table gives medians
// with the range. It prints figures and judges nothing.
//
// Per page and round:
// - 1280x800, vsync on, over a few seconds once it draws: main-thread task
//   and script time per second (Performance.getMetrics), timer wake-ups
//   (TimerFire in a trace) and animation frames per second;
// - frames per second with vsync and the frame-rate limit off (another
//   browser, started with those off), counted by an animation-frame loop;
// - the first frame on an emulated mid-range phone (412x823 at ratio 1.75,
//   the processor 4 times slower, 150 ms round trips and 1.6 Mbit/s down),
//   in a fresh browser context each time (nothing cached): the time from the
//   start of the navigation to the task that first drew, and the bytes sent;
// - once, the WebGL calls a frame (every call counted, in a load of its
//   own), and the canvas's pixels against the first page's (the reference).
//
// node bench/web.mjs --lighthouse RUNS PAGE
//
// Runs Lighthouse (as script/web-tools installs it) RUNS times on a phone
// and on a desktop against the demo's page, served as above, and prints
// each category's median score, and the total blocking time's, with the
// range over the runs.
import {execFile, spawn} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, statSync} from 'node:fs';
import {createServer} from 'node:http';
import {availableParallelism, cpus, tmpdir} from 'node:os';
import {extname, join, normalize, resolve} from 'node:path';
import {gzipSync} from 'node:zlib';

const steadySeconds = 5;
const fastSeconds = 3;
const phone = {width: 412, height: 823, deviceScaleFactor: 1.75, mobile: true};
const phoneNetwork = {offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8};
const deadlineMs = 60000;

// Run first in every document: notes the time of the task that first draws
// (the microtask after its first draw call, once the whole callback has
// drawn), and then takes its hook away, so that it costs nothing later. With
// #pixels in the address it keeps the pixels of that frame too.
const firstDraw = `(() => {
  const types = [self.WebGLRenderingContext, self.WebGL2RenderingContext].filter(Boolean);
  function drew(context) {
    types.forEach((type, index) => {
      type.prototype.drawArrays = originals[index][0];
      type.prototype.drawElements = originals[index][1];
    });
    queueMicrotask(() => {
      window.benchFirstDraw = performance.now();
      if (location.hash === '#pixels') {
        const {drawingBufferWidth: width, drawingBufferHeight: height} = context;
        const pixels = new Uint8Array(width * height * 4);
        context.readPixels(0, 0, width, height, context.RGBA, context.UNSIGNED_BYTE, pixels);
        let text = '';
        for (let at = 0; at < pixels.length; at += 0x8000) {
          text += String.fromCharCode.apply(null, pixels.subarray(at, at + 0x8000));
        }
        window.benchPixels = width + ' ' + height + ' ' + btoa(text);
      }
    });
  }
  // With #calls, counts every WebGL call (window.benchCalls).
  if (location.hash === '#calls') {
    window.benchCalls = 0;
    for (const type of types) {
      for (const name of Object.getOwnPropertyNames(type.prototype)) {
        const call = Object.getOwnPropertyDescriptor(type.prototype, name).value;
        if (typeof call === 'function' && name !== 'constructor') {
          type.prototype[name] = function (...args) { ++window.benchCalls; return call.apply(this, args); };
        }
      }
    }
  }
  const originals = types.map((type) => [type.prototype.drawArrays, type.prototype.drawElements]);
  types.forEach((type, index) => {
    type.prototype.drawArrays = function (...args) { drew(this); return originals[index][0].apply(this, args); };
    type.prototype.drawElements = function (...args) { drew(this); return originals[index][1].apply(this, args); };
  });
})();`;

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
};

// Serves /NAME/... from each page's folder, and the plain page's own files
// (its page and script) from what it is given; gzip-compressed where the
// browser takes it (all but images), and kept as the README asks of a host:
// a year for an address that carries the release (?v=), else no-cache.
function serve(folders, plainFiles) {
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    const path = decodeURIComponent(url.pathname);
    const [, name, ...rest] = path.split('/');
    const root = folders.get(name);
    const file = root && normalize(join(root, rest.join('/') || 'index.html'));
    const own = name === 'plain' ? plainFiles.get(rest.join('/') || 'index.html') : undefined;
    if (own === undefined &&
        (!file || !file.startsWith(root + '/') || !statSync(file, {throwIfNoEntry: false})?.isFile())) {
      response.writeHead(404).end();
      return;
    }
    const type = types[extname(file)] ?? 'application/octet-stream';
    let body = own ?? readFileSync(file);
    const headers = {'content-type': type,
      'cache-control': url.searchParams.has('v') ? 'public, max-age=31536000, immutable' : 'no-cache'};
    if (!type.startsWith('image/') && /\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
      body = gzipSync(body, {level: 9});
      headers['content-encoding'] = 'gzip';
    }
    headers['content-length'] = body.length;
    response.writeHead(200, headers).end(body);
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

// Chromium on a pipe: commands go out on its descriptor 3, answers and
// events (JSON, each ended by a NUL) come back on 4.
class Chromium {
  constructor(extraFlags) {
    this.profile = mkdtempSync(join(tmpdir(), 'depth-demo-bench-'));
    const flags = ['--headless', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
      '--no-default-browser-check', '--remote-debugging-pipe', '--user-data-dir=' + this.profile, ...extraFlags];
    if (process.getuid() === 0) {
      flags.push('--no-sandbox'); // its sandbox refuses to run as root
    }
    this.process = spawn('/usr/bin/chromium', flags, {stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe']});
    this.lastId = 0;
    this.pending = new Map();
    this.listeners = new Set();
    let unread = '';
    this.process.stdio[4].on('data', (chunk) => {
      unread += chunk.toString('utf8');
      for (let end; (end = unread.indexOf('\0')) !== -1;) {
        const message = JSON.parse(unread.slice(0, end));
        unread = unread.slice(end + 1);
        if (message.id !== undefined) {
          const waiting = this.pending.get(message.id);
          this.pending.delete(message.id);
          if (message.error) {
            waiting.fail(new Error(waiting.method + ': ' + message.error.message));
          } else {
            waiting.done(message.result);
          }
        } else {
          this.listeners.forEach((listener) => listener(message));
        }
      }
    });
    this.exited = new Promise((done) => this.process.on('exit', done));
  }

  send(method, params = {}, sessionId = undefined) {
    const id = ++this.lastId;
    this.process.stdio[3].write(JSON.stringify({id, method, params, sessionId}) + '\0');
    return new Promise((done, fail) => this.pending.set(id, {done, fail, method}));
  }

  // A tab in a browser context of its own (its own cache and storage).
  async tab() {
    const {browserContextId} = await this.send('Target.createBrowserContext');
    const {targetId} = await this.send('Target.createTarget', {url: 'about:blank', browserContextId});
    const {sessionId} = await this.send('Target.attachToTarget', {targetId, flatten: true});
    const tab = {
      send: (method, params) => this.send(method, params, sessionId),
      events: [],
      close: async () => {
        await this.send('Target.closeTarget', {targetId});
        await this.send('Target.disposeBrowserContext', {browserContextId});
        this.listeners.delete(listener);
      },
    };
    const listener = (message) => {
      if (message.sessionId === sessionId) {
        tab.events.push(message);
      }
    };
    this.listeners.add(listener);
    await tab.send('Page.enable');
    await tab.send('Runtime.enable');
    await tab.send('Page.addScriptToEvaluateOnNewDocument', {source: firstDraw});
    return tab;
  }

  async close() {
    const killing = setTimeout(() => this.process.kill(), 10000);
    this.send('Browser.close').catch(() => {});
    await this.exited;
    clearTimeout(killing);
    rmSync(this.profile, {recursive: true, force: true, maxRetries: 10});
  }
}

async function evaluate(tab, expression) {
  const {result, exceptionDetails} = await tab.send('Runtime.evaluate',
    {expression, awaitPromise: true, returnByValue: true});
  if (exceptionDetails) {
    throw new Error(expression + ': ' + (exceptionDetails.exception?.description ?? exceptionDetails.text));
  }
  return result.value;
}

// Polls until the page has drawn, with a deadline; the time it first drew.
async function firstDrawn(tab, what) {
  const end = Date.now() + deadlineMs;
  for (;;) {
    const at = await evaluate(tab, 'window.benchFirstDraw ?? null');
    if (at !== null) {
      return at;
    }
    if (Date.now() > end) {
      throw new Error(what + ' drew nothing in ' + deadlineMs / 1000 + ' s');
    }
    await new Promise((done) => setTimeout(done, 20));
  }
}

async function open(tab, url, device) {
  await tab.send('Emulation.setDeviceMetricsOverride', device);
  await tab.send('Page.navigate', {url});
  return firstDrawn(tab, url);
}

// Animation frames a second, over some seconds, counted in the page.
function framesPerSecond(tab, seconds) {
  return evaluate(tab, `new Promise((done) => {
    let frames = 0;
    let start = null;
    function frame(now) {
      if (start === null) {
        start = now;
      } else {
        ++frames;
      }
      if (now - start < ${seconds * 1000}) {
        requestAnimationFrame(frame);
      } else {
        done(frames * 1000 / (now - start));
      }
    }
    requestAnimationFrame(frame);
  })`);
}

function metrics(list) {
  return Object.fromEntries(list.metrics.map(({name, value}) => [name, value]));
}

// What the page costs while it runs, vsync on.
async function steady(browser, url) {
  const tab = await browser.tab();
  await tab.send('Performance.enable', {timeDomain: 'timeTicks'});
  await open(tab, url, {width: 1280, height: 800, deviceScaleFactor: 1, mobile: false});
  await framesPerSecond(tab, 1); // settled
  const trace = [];
  const collect = (message) => {
    if (message.method === 'Tracing.dataCollected') {
      trace.push(...message.params.value);
    }
  };
  browser.listeners.add(collect);
  const complete = new Promise((done) => {
    const listener = (message) => {
      if (message.method === 'Tracing.tracingComplete') {
        browser.listeners.delete(listener);
        done();
      }
    };
    browser.listeners.add(listener);
  });
  await browser.send('Tracing.start', {traceConfig: {includedCategories: ['devtools.timeline']},
    transferMode: 'ReportEvents'});
  const before = metrics(await tab.send('Performance.getMetrics'));
  const frames = await framesPerSecond(tab, steadySeconds);
  const after = metrics(await tab.send('Performance.getMetrics'));
  await browser.send('Tracing.end');
  await complete;
  browser.listeners.delete(collect);
  await tab.close();
  const seconds = after.Timestamp - before.Timestamp;
  const timers = trace.filter((event) => event.name === 'TimerFire').length;
  return {
    taskMs: (after.TaskDuration - before.TaskDuration) * 1000 / seconds,
    scriptMs: (after.ScriptDuration - before.ScriptDuration) * 1000 / seconds,
    timers: timers / seconds,
    frames,
  };
}

async function unlimited(browser, url) {
  const tab = await browser.tab();
  await open(tab, url, {width: 1280, height: 800, deviceScaleFactor: 1, mobile: false});
  await framesPerSecond(tab, 1);
  const frames = await framesPerSecond(tab, fastSeconds);
  await tab.close();
  return frames;
}

async function onPhone(browser, url) {
  const tab = await browser.tab();
  await tab.send('Network.enable');
  await tab.send('Network.setCacheDisabled', {cacheDisabled: true});
  await tab.send('Network.emulateNetworkConditions', phoneNetwork);
  await tab.send('Emulation.setCPUThrottlingRate', {rate: 4});
  await tab.send('Emulation.setTouchEmulationEnabled', {enabled: true});
  const first = await open(tab, url, phone);
  const bytes = tab.events.filter((event) => event.method === 'Network.loadingFinished')
    .reduce((sum, event) => sum + event.params.encodedDataLength, 0);
  await tab.close();
  return {first, bytes};
}

async function pixels(browser, url) {
  const tab = await browser.tab();
  await open(tab, url + '#pixels', {width: 1280, height: 800, deviceScaleFactor: 1, mobile: false});
  const text = await evaluate(tab, 'window.benchPixels');
  await tab.close();
  const [width, height, data] = text.split(' ');
  return {width: Number(width), height: Number(height), data: Buffer.from(data, 'base64')};
}

// WebGL calls a frame, over a second of frames once it draws.
async function callsPerFrame(browser, url) {
  const tab = await browser.tab();
  await open(tab, url + '#calls', {width: 1280, height: 800, deviceScaleFactor: 1, mobile: false});
  await framesPerSecond(tab, 1);
  const counted = await evaluate(tab, `new Promise((done) => {
    let frames = -1;
    let start = 0;
    function frame() {
      if (++frames === 0) {
        start = window.benchCalls;
      }
      if (frames < 60) {
        requestAnimationFrame(frame);
      } else {
        done((window.benchCalls - start) / frames);
      }
    }
    requestAnimationFrame(frame);
  })`);
  await tab.close();
  return counted;
}

// Pixels of b that differ from a's, and by how much at most (of 255).
function compare(a, b) {
  if (a.width !== b.width || a.height !== b.height) {
    return `a ${b.width}x${b.height} buffer, not ${a.width}x${a.height}`;
  }
  let apart = 0;
  let most = 0;
  for (let at = 0; at < a.data.length; at += 4) {
    let worst = 0;
    for (let channel = 0; channel < 3; ++channel) {
      worst = Math.max(worst, Math.abs(a.data[at + channel] - b.data[at + channel]));
    }
    apart += worst > 0 ? 1 : 0;
    most = Math.max(most, worst);
  }
  return `${apart} pixels apart, by at most ${most}/255`;
}

function median(values) {
  const sorted = [...values].sort((x, y) => x - y);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Lighthouse's scores for the page, RUNS times on each form factor, in
// Debian's Chromium started as the web tests' Lighthouse rows start it: the
// chromium row's flags (harness/engines.cpp) but those with a space, which
// Lighthouse would split. Its window's size changes what the GPU process
// has to do each frame, and with that the scores.
async function lighthouse(runsText, page) {
  const runs = Math.max(1, Number(runsText) || 0);
  if (!runsText || !page) {
    console.error('usage: node bench/web.mjs --lighthouse RUNS PAGE');
    process.exit(2);
  }
  const cli = new URL('../build/web-tools/node_modules/lighthouse/cli/index.js', import.meta.url).pathname;
  if (!statSync(cli, {throwIfNoEntry: false})) {
    throw new Error(`no Lighthouse at ${cli}: script/web-tools installs it`);
  }
  const server = await serve(new Map([['demo', resolve(page)]]), new Map());
  const address = `http://127.0.0.1:${server.address().port}/demo/index.html`;
  const flags = ['--headless', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--no-default-browser-check', '--window-size=1280,1024', '--kiosk',
    ...(process.getuid() === 0 ? ['--no-sandbox'] : [])];
  const categories = ['performance', 'accessibility', 'best-practices', 'seo'];
  const forms = [['mobile', []], ['desktop', ['--preset=desktop']]];
  // Each category's score, and the one metric that takes points off here
  // (the main thread's long tasks, where the WebGL context is made).
  const blocking = 'total blocking, ms';
  const columns = [...categories, blocking];
  const scores = new Map(forms.map(([form]) => [form, new Map(columns.map((column) => [column, []]))]));
  const folder = mkdtempSync(join(tmpdir(), 'depth-demo-lighthouse-'));
  try {
    for (let run = 1; run <= runs; ++run) {
      for (const [form, options] of forms) {
        console.error(`Lighthouse, ${form}, run ${run} of ${runs}`);
        const report = join(folder, 'report.json');
        await new Promise((done, fail) => execFile('/usr/bin/node', [cli, address, '--quiet', '--output=json',
          `--output-path=${report}`, `--only-categories=${categories.join(',')}`, `--chrome-flags=${flags.join(' ')}`,
          ...options], {env: {...process.env, CHROME_PATH: '/usr/bin/chromium', HOME: folder}, timeout: 300000},
        (error, stdout, stderr) => (error ? fail(new Error(`Lighthouse: ${error.message}\n${stderr}`)) : done())));
        const result = JSON.parse(readFileSync(report, 'utf8'));
        for (const category of categories) {
          scores.get(form).get(category).push(Math.round(result.categories[category].score * 100));
        }
        scores.get(form).get(blocking).push(Math.round(result.audits['total-blocking-time'].numericValue));
      }
    }
  } finally {
    server.close();
    rmSync(folder, {recursive: true, force: true});
  }
  console.log(`Lighthouse ${JSON.parse(readFileSync(new URL('../package.json', 'file://' + cli), 'utf8')).version},` +
    ` ${runs} runs on each form factor, on ${availableParallelism()} of the machine's ${cpus().length} cores; medians, with the range over the runs\n`);
  console.log(''.padEnd(16) + columns.map((column) => column.padEnd(20)).join(''));
  for (const [form] of forms) {
    console.log(form.padEnd(16) + columns.map((column) => {
      const values = scores.get(form).get(column);
      return `${median(values)} (${Math.min(...values)}-${Math.max(...values)})`.padEnd(20);
    }).join(''));
  }
}

async function main() {
  if (process.argv[2] === '--lighthouse') {
    await lighthouse(process.argv[3], process.argv[4]);
    return;
  }
  const [roundsText, page, ...others] = process.argv.slice(2);
  const rounds = Math.max(1, Number(roundsText) || 0);
  const pages = [{name: 'plain', folder: page}, {name: 'demo', folder: page}, ...others.map((argument) => {
    const [name, folder] = argument.split('=');
    return {name, folder};
  })].map(({name, folder}) => ({name, folder: folder && resolve(folder)}));
  if (!roundsText || !page || pages.some(({name, folder}) => !name || !folder) ||
      new Set(pages.map(({name}) => name)).size !== pages.length) {
    console.error('usage: node bench/web.mjs ROUNDS PAGE [NAME=FOLDER]... (names other than plain and demo)');
    process.exit(2);
  }
  // The demo's page with the plain script in place of the program's, and
  // without what the page preloads for the program (its module).
  const html = readFileSync(join(page, 'index.html'), 'utf8');
  const plainHtml = html.replace(/<script\b[^>]*\bsrc="index\.js(\?[^"]*)?"[^>]*><\/script>/, '<script src="plain.js"></script>')
    .replace(/<link\b[^>]*\brel="preload"[^>]*>\n?/g, '');
  if (plainHtml === html) {
    throw new Error(`${page}/index.html has no <script src="index.js">, where the plain page's script goes`);
  }
  const plainFiles = new Map([['index.html', Buffer.from(plainHtml)],
    ['plain.js', readFileSync(new URL('plain.js', import.meta.url))]]);
  const server = await serve(new Map(pages.map(({name, folder}) => [name, folder])), plainFiles);
  const address = (name) => `http://127.0.0.1:${server.address().port}/${name}/index.html`;
  const browser = new Chromium(['--window-size=1280,800']);
  const fast = new Chromium(['--window-size=1280,800', '--disable-gpu-vsync', '--disable-frame-rate-limit']);
  const results = new Map(pages.map(({name}) => [name, {}]));
  const keep = (name, row, value) => (results.get(name)[row] ??= []).push(value);
  try {
    for (let round = 1; round <= rounds; ++round) {
      console.error(`round ${round} of ${rounds}`);
      // Each round in the other order, so that no page is always first.
      for (const {name} of round % 2 ? pages : [...pages].reverse()) {
        const cost = await steady(browser, address(name));
        keep(name, 'taskMs', cost.taskMs);
        keep(name, 'scriptMs', cost.scriptMs);
        keep(name, 'timers', cost.timers);
        keep(name, 'frames', cost.frames);
        keep(name, 'unlimited', await unlimited(fast, address(name)));
        const load = await onPhone(browser, address(name));
        keep(name, 'first', load.first);
        keep(name, 'kB', load.bytes / 1000);
      }
    }
    const calls = [];
    for (const {name} of pages) {
      calls.push(`${name} ${(await callsPerFrame(browser, address(name))).toFixed(1)}`);
    }
    const reference = await pixels(browser, address(pages[0].name));
    const pictures = [];
    for (const {name} of pages.slice(1)) {
      pictures.push(`${name}: ${compare(reference, await pixels(browser, address(name)))}`);
    }

    const rows = [
      ['taskMs', 'main-thread time, ms/s', 1], ['scriptMs', 'script time, ms/s', 1],
      ['timers', 'timer wake-ups/s', 1], ['frames', 'frames/s, vsync on', 1],
      ['unlimited', 'frames/s, vsync off', 0], ['first', 'phone: first frame, ms', 0],
      ['kB', 'phone: kB sent (gzip)', 1],
    ];
    const cell = (values, decimals) =>
      `${median(values).toFixed(decimals)} (${Math.min(...values).toFixed(decimals)}-${Math.max(...values).toFixed(decimals)})`;
    console.log(`${rounds} rounds in Chromium ${(await browser.send('Browser.getVersion')).product.split('/')[1]}` +
      ` on ${cpus().length} cores; medians, with the range over the rounds\n`);
    console.log(''.padEnd(28) + pages.map(({name}) => name.padEnd(24)).join(''));
    for (const [row, label, decimals] of rows) {
      console.log(label.padEnd(28) + pages.map(({name}) => cell(results.get(name)[row], decimals).padEnd(24)).join(''));
    }
    const ratio = (name, row) => median(results.get(name)[row]) / median(results.get(pages[0].name)[row]);
    console.log('');
    for (const {name} of pages.slice(1)) {
      console.log(`${name}/${pages[0].name}: main-thread time ${ratio(name, 'taskMs').toFixed(2)}, ` +
        `frames/s with vsync off ${ratio(name, 'unlimited').toFixed(2)}, ` +
        `first frame on the phone ${ratio(name, 'first').toFixed(2)}, bytes ${ratio(name, 'kB').toFixed(2)}`);
    }
    console.log(`WebGL calls a frame: ${calls.join(', ')}`);
    console.log(`pictures at 1280x800 against ${pages[0].name}'s: ${pictures.join('; ')}`);
  } finally {
    await browser.close();
    await fast.close();
    server.close();
  }
}

await main();
