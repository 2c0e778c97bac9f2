// Measures the web build in headless Chromium on this machine:
//   what the first visit downloads (each file raw and gzip-compressed, as a server
//   that compresses would send it), the first frame after navigation from a local
//   server (median of 5 fresh visits), and what the browser's frame callback costs
//   at 450x800 CSS pixels at 1x and 3x pixel density (mean and longest over 5 s).
//   node bench/web/page-bench.mjs [build-web/web]
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

import { Browser, serve } from '../../tests/web/cdp.mjs';

const dir = resolve(process.argv[2] || 'build-web/web');
const server = await serve(dir);
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

async function visit(scale) {
  const b = await Browser.start({ width: 450, height: 800, scale });
  try {
    server.stats.files.length = 0;
    await b.navigate(server.url);
    await b.waitUntil('window.Module && Module.tapvaultFirstFrame > 0', 30000);
    const firstFrame = await b.evaluate('Module.tapvaultFirstFrame');
    await sleep(1500);  // the service worker's copies, the first sprites
    const files = [...new Set(server.stats.files)];
    await b.evaluate("Module.ccall('tapvault_frame_costs', 'string', [], [])");
    await sleep(5000);
    const [frames, mean, longest] = (await b.evaluate("Module.ccall('tapvault_frame_costs', 'string', [], [])"))
      .split(',').map(Number);
    const pixels = await b.evaluate('Module.canvas.width + "x" + Module.canvas.height');
    return { firstFrame, files, frames, mean, longest, pixels };
  } finally {
    await b.close();
  }
}

const runs = [];
for (let i = 0; i < 5; i++) runs.push(await visit(1));
const dense = await visit(3);
await server.close();

let raw = 0, gz = 0;
console.log('first visit downloads:');
for (const f of runs[0].files.sort()) {
  const body = readFileSync(join(dir, f === '/' ? 'index.html' : f));
  const z = gzipSync(body, { level: 9 }).length;
  raw += body.length;
  gz += z;
  console.log(`  ${f.padEnd(24)} ${(body.length / 1024).toFixed(1).padStart(8)} KiB  gzip ${(z / 1024).toFixed(1).padStart(8)} KiB`);
}
console.log(`  total ${(raw / 1048576).toFixed(2)} MiB, gzip ${(gz / 1048576).toFixed(2)} MiB (${(gz / 1e6).toFixed(2)} MB)`);
const ff = runs.map((r) => r.firstFrame).sort((a, b) => a - b);
console.log(`first frame after navigation: median ${ff[2].toFixed(0)} ms (runs: ${ff.map((x) => x.toFixed(0)).join(', ')})`);
for (const [name, r] of [['450x800 at 1x', runs[0]], ['450x800 at 3x', dense]])
  console.log(`frame callback ${name} (canvas ${r.pixels}): mean ${r.mean.toFixed(3)} ms, longest ${r.longest.toFixed(3)} ms over ${r.frames} frames`);
