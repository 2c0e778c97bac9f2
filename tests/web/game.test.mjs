// The web build in headless Chromium: touch taps credit coins, a reload keeps them, the
// shop sells, a second tab is told the game is open elsewhere, the picture is drawn.
// Needs the built page: TAPVAULT_WEB_DIR (default build-web/web beside this folder).
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { Browser, serve } from './cdp.mjs';
import { decodePng, distinctColours } from './png.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const webDir = resolve(process.env.TAPVAULT_WEB_DIR || join(here, '../../build-web/web'));
let server, browser;

async function state(b = browser) {
  return JSON.parse(await b.evaluate('Module.UTF8ToString(Module._tapvault_state())'));
}
async function started(b = browser) {
  await b.waitUntil('window.Module && Module.tapvaultFirstFrame > 0', 60000);
}
async function allSaved(b = browser) {
  await b.waitUntil('Module._tapvault_saved() === 1', 10000);
}
async function locate(name, b = browser) {
  const at = await b.waitUntil(`Module.ccall('tapvault_locate', 'string', ['string'], [${JSON.stringify(name)}])`, 10000);
  const [x, y] = at.split(',').map(Number);
  return { x, y };
}
async function tapObject(name, b = browser) {
  const { x, y } = await locate(name, b);
  await b.tap(x, y);
}
// The game state in the page, as an expression.
const STATE = '(JSON.parse(Module.UTF8ToString(Module._tapvault_state())))';
const worthOf = (s, name) => BigInt(s.AllCoins.find((c) => c.Name === name).Worth);

before(async () => {
  assert.ok(existsSync(join(webDir, 'tapvault.wasm')), `no web build in ${webDir} (scripts/web-build.sh)`);
  server = await serve(webDir);
  browser = await Browser.start({ width: 450, height: 800 });
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

test('ten touch taps credit ten Bronze coins, and a reload keeps them', async () => {
  await browser.navigate(server.url);
  await started();
  const first = await state();
  assert.equal(first.Coins, '0');
  const bronze = worthOf(first, 'Bronze');
  for (let i = 0; i < 10; i++) {
    await tapObject('Block');
    await new Promise((ok) => setTimeout(ok, 60));
  }
  const want = String(10n * bronze);
  await browser.waitUntil(`${STATE}.Coins === ${JSON.stringify(want)}`, 60000);
  await allSaved();
  await browser.reload();
  await started();
  assert.equal((await state()).Coins, want);
});

test('a second tab says the game is open elsewhere and leaves the saves alone', async () => {
  const before = (await state()).Coins;
  // A second tab of the same browser (the lock is the browser profile's).
  const { targetId } = await browser.send('Target.createTarget', { url: server.url }, null);
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true }, null);
  const ask = (expr) => browser.send('Runtime.evaluate', { expression: expr, returnByValue: true }, sessionId);
  let text = '';
  for (let i = 0; i < 200 && !/open in another tab/.test(text); i++) {
    text = (await ask('document.getElementById("message").textContent')).result.value || '';
    await new Promise((ok) => setTimeout(ok, 50));
  }
  assert.match(text, /already open in another tab/);
  const loaded = (await ask('typeof Module._tapvault_state')).result.value;
  assert.equal(loaded, 'undefined', 'the game must not start in the second tab');
  await browser.send('Target.closeTarget', { targetId }, null);
  assert.equal((await state()).Coins, before);
});

test('the shop opens and sells the Bronze worth upgrade', async () => {
  let s = await state();
  const bronze = worthOf(s, 'Bronze');
  const price = BigInt(s.AllCoins.find((c) => c.Name === 'Bronze').UpgradeWorth);
  const taps = Number((price - BigInt(s.Coins) + bronze - 1n) / bronze);
  for (let i = 0; i < taps; i++) {
    await tapObject('Block');
    await new Promise((ok) => setTimeout(ok, 40));
  }
  await browser.waitUntil(`BigInt(${STATE}.Coins) >= ${price}n`, 30000);
  await tapObject('GotoShop');
  await browser.waitUntil(`${STATE}.scene === "Shop"`, 10000);
  const coins = BigInt((await state()).Coins);
  // The upgrades are further down the shop's list: the finger scrolls there.
  for (let i = 0; i < 20 && (await locate('CallUpgrade.0')).y > 700; i++) {
    await browser.drag({ x: 225, y: 650 }, { x: 225, y: 250 });
    await new Promise((ok) => setTimeout(ok, 300));
  }
  await tapObject('CallUpgrade.0');
  await browser.waitUntil(`BigInt(${STATE}.Coins) === ${coins - price}n`, 10000);
  s = await state();
  assert.ok(worthOf(s, 'Bronze') > bronze, 'the upgrade raises Bronze\'s worth');
  await allSaved();
});

test('a screenshot of the page is not blank', async () => {
  const img = decodePng(await browser.screenshot());
  assert.ok(img.width >= 450 && img.height >= 800, `screenshot ${img.width}x${img.height}`);
  assert.ok(distinctColours(img) > 20, 'the picture has the game in it');
});

// A stand-in usage server on another port (another origin): it counts the posts and
// answers across origins only when `cors` says so, as the real one does for the origins
// it is configured with.
async function usageServer(cors) {
  const posts = [];
  const s = createServer((req, res) => {
    const headers = cors ? { 'Access-Control-Allow-Origin': req.headers.origin || '*' } : {};
    if (req.method === 'POST') posts.push(req.url);
    res.writeHead(req.method === 'POST' ? 200 : 204, headers).end();
  });
  await new Promise((ok) => s.listen(0, '127.0.0.1', ok));
  return { url: `http://127.0.0.1:${s.address().port}`, posts, close: () => new Promise((ok) => s.close(ok)) };
}

test('the usage report goes from the page to the configured server, across origins', async () => {
  for (const cors of [true, false]) {
    const usage = await usageServer(cors);
    const b = await Browser.start({ width: 450, height: 800 });
    try {
      await b.navigate(`${server.url}?usage-server=${encodeURIComponent(usage.url)}`);
      await started(b);
      const line = cors ? 'Form upload complete!' : 'request failed';
      const deadline = Date.now() + 10000;
      while (!b.log.some((l) => l.includes(line)) && Date.now() < deadline) await new Promise((ok) => setTimeout(ok, 50));
      assert.deepEqual(usage.posts, ['/Tapvault/api/PostStartCount']);
      assert.ok(b.log.some((l) => l.includes(line)), `the game logs "${line}"`);
    } finally {
      await b.close();
      await usage.close();
    }
  }
});

test('going to the background saves, and the save outlives a killed browser', async () => {
  const profile = mkdtempSync(join(tmpdir(), 'tapvault-profile-'));
  try {
    let b = await Browser.start({ profile });
    await b.navigate(server.url);
    await started(b);
    for (let i = 0; i < 5; i++) {
      await tapObject('Block', b);
      await new Promise((ok) => setTimeout(ok, 60));
    }
    await b.waitUntil(`${STATE}.Coins === "5"`, 60000);
    // Another tab comes to the front: this page is hidden and gets no more frames.
    const { targetId } = await b.send('Target.createTarget', { url: 'about:blank' }, null);
    await b.send('Target.activateTarget', { targetId }, null);
    await b.waitUntil('document.hidden', 10000);
    await allSaved(b);
    await b.kill();
    b = await Browser.start({ profile });
    try {
      await b.navigate(server.url);
      await started(b);
      assert.equal((await state(b)).Coins, '5');
    } finally {
      await b.close();
    }
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
});

