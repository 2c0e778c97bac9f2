// A save moves from the desktop game to the page and back: a native run's export is
// loaded in the page through its menu, played on, and the page's file and code exports
// are imported by the desktop's `tapvault save import` with the same balance and level.
// Needs the built page (TAPVAULT_WEB_DIR, default build-web/web) and the native game
// (TAPVAULT_NATIVE, default build/tapvault).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { Browser, serve } from './cdp.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const webDir = resolve(process.env.TAPVAULT_WEB_DIR || join(root, 'build-web/web'));
const native = resolve(process.env.TAPVAULT_NATIVE || join(root, 'build/tapvault'));
const assets = join(root, 'assets');
const STATE = '(JSON.parse(Module.UTF8ToString(Module._tapvault_state())))';
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
let server, browser, scratch;

// The native game's command line; what it printed on standard output.
function tapvault(...args) {
  return execFileSync(native, args, { encoding: 'utf8', env: { ...process.env, SDL_AUDIODRIVER: 'dummy' }, stdio: ['ignore', 'pipe', 'pipe'] });
}
// `tapvault save import` of `file` into a new data folder: the balance and level it reports.
function importOnDesktop(file, name) {
  const out = tapvault('save', 'import', file, '--data-dir', join(scratch, name), '--assets', assets);
  const m = out.match(/balance (\d+), level (\d+)/);
  assert.ok(m, `the import reports what it brought: ${out}`);
  return { coins: m[1], level: Number(m[2]) };
}
async function pageState() {
  const s = JSON.parse(await browser.evaluate('Module.UTF8ToString(Module._tapvault_state())'));
  return { coins: s.Coins, level: s.CurrentLevel };
}
async function started() {
  await browser.waitUntil('window.Module && Module.tapvaultFirstFrame > 0', 60000);
}
async function tapBlock(times) {
  for (let i = 0; i < times; i++) {
    const at = await browser.waitUntil("Module.ccall('tapvault_locate', 'string', ['string'], ['Block'])", 10000);
    const [x, y] = at.split(',').map(Number);
    await browser.tap(x, y);
    await sleep(60);
  }
}

before(async () => {
  assert.ok(existsSync(join(webDir, 'tapvault.wasm')), `no web build in ${webDir} (scripts/web-build.sh)`);
  assert.ok(existsSync(native), `no native game at ${native} (build it, or set TAPVAULT_NATIVE)`);
  scratch = mkdtempSync(join(tmpdir(), 'tapvault-transfer-'));
  server = await serve(webDir);
  browser = await Browser.start({ width: 450, height: 800 });
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

test('a desktop save plays on in the page and comes back to the desktop unchanged', async () => {
  // The desktop: a player on level 2 (a save of the first level, its level raised,
  // imported) taps seven times, the coins fall and are credited, the save is exported.
  const desktop = join(scratch, 'desktop');
  const play = (taps) => {
    writeFileSync(join(scratch, 'taps.txt'), 'tap\n'.repeat(taps) + 'wait 6\n');
    return JSON.parse(tapvault('--headless', '--data-dir', desktop, '--assets', assets, '--usage-server', 'off',
      '--seed', '3', '--script', join(scratch, 'taps.txt')));
  };
  const exported = join(scratch, 'desktop-export.json');
  const exportDesktop = () => tapvault('save', 'export', exported, '--data-dir', desktop, '--assets', assets);
  play(1);
  exportDesktop();
  const firstLevel = JSON.parse(readFileSync(exported, 'utf8'));
  firstLevel.prefs.CurrentLevel.value = 2;
  writeFileSync(exported, JSON.stringify(firstLevel));
  tapvault('save', 'import', exported, '--data-dir', desktop, '--assets', assets);
  const run = play(7);
  assert.equal(run.CurrentLevel, 2);
  assert.ok(BigInt(run.Coins) > 1n, 'the native run earned coins');
  exportDesktop();
  const fromDesktop = importOnDesktop(exported, 'check');
  assert.deepEqual(fromDesktop, { coins: run.Coins, level: run.CurrentLevel });

  // The page, a fresh player: the file is loaded through the save menu; the page
  // reloads and the game starts with it.
  await browser.navigate(server.url);
  await started();
  assert.equal((await pageState()).coins, '0');
  await browser.clickOn('#save-button');
  const reloaded = browser.event('Page.loadEventFired');
  await browser.chooseFile('#save-menu [data-act="upload"]', exported);
  await reloaded;
  await started();
  assert.deepEqual(await pageState(), fromDesktop);
  assert.ok(browser.dialogs.some((d) => d.includes(`Imported the save: balance ${fromDesktop.coins}, level ${fromDesktop.level}`)),
    `the page tells the player: ${browser.dialogs.join(' | ')}`);

  // Play on in the page, then move the save back: the file download and the code.
  const coins = BigInt(fromDesktop.coins);
  await tapBlock(3);
  await browser.waitUntil(`BigInt(${STATE}.Coins) > ${coins}n`, 60000);
  await browser.waitUntil('Module._tapvault_saved() === 1', 10000);
  await sleep(3000);  // the coins of the last taps land
  await browser.waitUntil('Module._tapvault_saved() === 1', 10000);
  const inPage = await pageState();
  assert.ok(BigInt(inPage.coins) > coins);

  await browser.clickOn('#save-button');
  const file = await browser.download('#save-menu [data-act="download"]', scratch);
  assert.deepEqual(importOnDesktop(file, 'from-file'), inPage);

  await browser.send('Browser.grantPermissions', { permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite'] }, null);
  await browser.clickOn('#save-button');
  const shown = browser.dialogs.length;
  await browser.clickOn('#save-menu [data-act="copy-code"]');
  for (let i = 0; i < 100 && browser.dialogs.length === shown; i++) await sleep(50);
  // The code is on the clipboard, or shown to copy by hand where the clipboard refuses.
  const code = browser.prompts.length ? browser.prompts.at(-1) : await browser.evaluate('navigator.clipboard.readText()');
  assert.match(code, /^TV1:/);
  writeFileSync(join(scratch, 'code.txt'), code);
  assert.deepEqual(importOnDesktop(join(scratch, 'code.txt'), 'from-code'), inPage);
});

test('a code pasted in the page brings its save back, and a cut-off one changes nothing', async () => {
  const before = await pageState();
  const code = await browser.evaluate('window.tapvaultSave.exportSave(true)');
  assert.match(code, /^TV1:/);
  // More play after the code was taken.
  await tapBlock(2);
  await browser.waitUntil(`BigInt(${STATE}.Coins) > ${before.coins}n`, 60000);
  await sleep(3000);
  await browser.waitUntil('Module._tapvault_saved() === 1', 10000);
  const later = await pageState();
  const cases = [
    { name: 'cut off', text: code.slice(0, code.length >> 1), want: later, said: /Import refused/ },
    { name: 'whole', text: code, want: before, said: /Imported the save/ },
  ];
  for (const c of cases) {
    await browser.clickOn('#save-button');
    browser.answers.push(c.text);
    const shown = browser.dialogs.length;
    const reloaded = browser.event('Page.loadEventFired');
    await browser.clickOn('#save-menu [data-act="paste-code"]');
    await reloaded;
    await started();
    for (let i = 0; i < 100 && !browser.dialogs.slice(shown).some((d) => c.said.test(d)); i++) await sleep(50);
    assert.ok(browser.dialogs.slice(shown).some((d) => c.said.test(d)), `${c.name}: ${browser.dialogs.slice(shown).join(' | ')}`);
    assert.deepEqual(await pageState(), c.want, c.name);
    await browser.waitUntil('Module._tapvault_saved() === 1', 10000);
  }
});
