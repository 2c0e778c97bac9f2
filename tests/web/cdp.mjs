// A headless Chromium driven over the DevTools protocol on a pipe
// (--remote-debugging-pipe: commands on fd 3, replies on fd 4, NUL-terminated JSON), and
// a static file server for the page, both on this machine only.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';

export function findChromium() {
  for (const p of [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']) {
    if (p && existsSync(p)) return p;
  }
  return null;
}

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.png': 'image/png',
};

// Serves `root` on 127.0.0.1 at a free port; counts the bytes it sent.
export async function serve(root) {
  const stats = { bytes: 0, files: [] };
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    let file = join(root, path);
    if (existsSync(file) && statSync(file).isDirectory()) file = join(file, 'index.html');
    if (!file.startsWith(root) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    const body = readFileSync(file);
    stats.bytes += body.length;
    stats.files.push(path);
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
    res.end(body);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { url: `http://127.0.0.1:${server.address().port}/`, stats, close: () => new Promise((ok) => server.close(ok)) };
}

export class Browser {
  static async start({ width = 450, height = 800, scale = 1, profile = null } = {}) {
    const chromium = findChromium();
    if (!chromium) throw new Error('no Chromium found (set CHROMIUM)');
    const own = !profile;
    const dir = profile || mkdtempSync(join(tmpdir(), 'tapvault-chromium-'));
    const child = spawn(chromium, [
      '--headless=new', '--remote-debugging-pipe', `--user-data-dir=${dir}`, '--no-first-run',
      '--no-default-browser-check', '--disable-gpu', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--mute-audio', '--autoplay-policy=user-gesture-required', `--window-size=${width},${height}`,
      ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []), 'about:blank',
    ], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const b = new Browser(child, dir, own);
    await b.attach(width, height, scale);
    return b;
  }

  constructor(child, dir, ownDir) {
    this.child = child;
    this.dir = dir;
    this.ownDir = ownDir;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.log = [];
    this.dialogs = [];
    this.prompts = [];  // the default texts of the prompts shown
    this.answers = [];  // what the next prompts are answered
    this.buffer = '';
    child.stderr.on('data', (d) => { if (this.log.length < 400) this.log.push(String(d)); });
    child.stdio[4].on('data', (d) => this.receive(d));
    this.exited = new Promise((ok) => child.on('exit', ok));
  }

  receive(data) {
    this.buffer += data.toString('utf8');
    let end;
    while ((end = this.buffer.indexOf('\0')) >= 0) {
      const msg = JSON.parse(this.buffer.slice(0, end));
      this.buffer = this.buffer.slice(end + 1);
      if (msg.id && this.waiting.has(msg.id)) {
        const { ok, fail } = this.waiting.get(msg.id);
        this.waiting.delete(msg.id);
        if (msg.error) fail(new Error(`${msg.error.message} (${JSON.stringify(msg.error.data || '')})`));
        else ok(msg.result);
      } else if (msg.method) {
        if (msg.method === 'Runtime.consoleAPICalled' && this.log.length < 400)
          this.log.push('console: ' + msg.params.args.map((a) => a.value ?? a.description).join(' '));
        if (msg.method === 'Runtime.exceptionThrown' && this.log.length < 400)
          this.log.push('exception: ' + JSON.stringify(msg.params.exceptionDetails).slice(0, 400));
        // Dialogs (alert, confirm, prompt) are accepted at once; their texts are kept. A
        // prompt is answered with the next of `answers`, else with its own default text.
        if (msg.method === 'Page.javascriptDialogOpening') {
          const { message, type, defaultPrompt } = msg.params;
          this.dialogs.push(message);
          const reply = { accept: true };
          if (type === 'prompt') {
            this.prompts.push(defaultPrompt || '');
            reply.promptText = this.answers.length ? this.answers.shift() : defaultPrompt || '';
          }
          this.send('Page.handleJavaScriptDialog', reply, msg.sessionId).catch(() => {});
        }
        for (const l of this.listeners) l(msg);
      }
    }
  }

  send(method, params = {}, sessionId = this.session, timeoutMs = 30000) {
    const id = this.nextId++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((ok, fail) => {
      const timer = setTimeout(() => {
        this.waiting.delete(id);
        fail(new Error(`${method}: no answer in ${timeoutMs} ms`));
      }, timeoutMs);
      this.waiting.set(id, { ok: (r) => { clearTimeout(timer); ok(r); }, fail: (e) => { clearTimeout(timer); fail(e); } });
      this.child.stdio[3].write(JSON.stringify(msg) + '\0');
    });
  }

  async attach(width, height, scale) {
    const { targetInfos } = await this.send('Target.getTargets', {}, null);
    const page = targetInfos.find((t) => t.type === 'page');
    const { sessionId } = await this.send('Target.attachToTarget', { targetId: page.targetId, flatten: true }, null);
    this.session = sessionId;
    await this.send('Page.enable');
    await this.send('Runtime.enable');
    await this.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: scale, mobile: true });
    await this.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  }

  event(method, timeoutMs = 30000) {
    return new Promise((ok, fail) => {
      const timer = setTimeout(() => fail(new Error(`no ${method} in ${timeoutMs} ms`)), timeoutMs);
      const l = (msg) => {
        if (msg.method !== method) return;
        this.listeners = this.listeners.filter((x) => x !== l);
        clearTimeout(timer);
        ok(msg.params);
      };
      this.listeners.push(l);
    });
  }

  async navigate(url) {
    const loaded = this.event('Page.loadEventFired');
    await this.send('Page.navigate', { url });
    await loaded;
  }

  async reload() {
    const loaded = this.event('Page.loadEventFired');
    await this.send('Page.reload', {});
    await loaded;
  }

  // The value of an expression in the page (promises are awaited).
  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${JSON.stringify(r.exceptionDetails).slice(0, 300)}`);
    return r.result.value;
  }

  async waitUntil(expression, timeoutMs = 20000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      let v;
      try { v = await this.evaluate(expression); } catch { v = undefined; }
      if (v) return v;
      if (Date.now() > end) throw new Error(`not true within ${timeoutMs} ms: ${expression}`);
      await new Promise((ok) => setTimeout(ok, 50));
    }
  }

  async tap(x, y) {
    const point = [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
    await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point });
    await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  // A finger drawn from one point to another in `steps` moves.
  async drag(from, to, steps = 8) {
    const at = (t) => [{ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
    await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(0) });
    for (let i = 1; i <= steps; i++) {
      await this.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(i / steps) });
      await new Promise((ok) => setTimeout(ok, 16));
    }
    await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  async click(x, y) {
    for (const type of ['mousePressed', 'mouseReleased'])
      await this.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
  }

  // A mouse click in the middle of the element `selector` (it must be shown).
  async clickOn(selector) {
    const at = await this.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
      return r.width > 0 ? [r.x + r.width / 2, r.y + r.height / 2] : null; })()`);
    if (!at) throw new Error(`${selector} is not shown`);
    await this.click(at[0], at[1]);
  }

  // Clicks the element `selector` (a page button that opens a file chooser) and chooses
  // `file` in the chooser it opens.
  async chooseFile(selector, file) {
    await this.send('Page.setInterceptFileChooserDialog', { enabled: true });
    try {
      const opened = this.event('Page.fileChooserOpened', 10000);
      await this.clickOn(selector);
      const { backendNodeId } = await opened;
      await this.send('DOM.setFileInputFiles', { files: [file], backendNodeId });
    } finally {
      await this.send('Page.setInterceptFileChooserDialog', { enabled: false });
    }
  }

  // Clicks the element `selector` (a page button that downloads a file) and returns the
  // path of the file downloaded into the folder `dir`.
  async download(selector, dir) {
    await this.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: dir, eventsEnabled: true }, null);
    const done = new Promise((ok, fail) => {
      const timer = setTimeout(() => fail(new Error('no download in 10 s')), 10000);
      const l = (msg) => {
        if (msg.method !== 'Browser.downloadProgress' || msg.params.state === 'inProgress') return;
        this.listeners = this.listeners.filter((x) => x !== l);
        clearTimeout(timer);
        if (msg.params.state === 'completed') ok(join(dir, msg.params.guid));
        else fail(new Error(`download ${msg.params.state}`));
      };
      this.listeners.push(l);
    });
    await this.clickOn(selector);
    return done;
  }

  async screenshot() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }

  // Ends the browser at once, as a crash or a power cut would; the profile stays.
  async kill() {
    this.child.kill('SIGKILL');
    await this.exited;
  }

  async close() {
    try { await this.send('Browser.close', {}, null, 5000); } catch { this.child.kill('SIGKILL'); }
    await Promise.race([this.exited, new Promise((ok) => setTimeout(ok, 5000))]);
    if (this.child.exitCode === null) this.child.kill('SIGKILL');
    if (this.ownDir) rmSync(this.dir, { recursive: true, force: true });
  }
}
