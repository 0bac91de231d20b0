// The page's size and speed: the compressed bytes of the page with its modules, the time from
// opening the page to the first prompt, and the counted loop of 10 million passes in the page
// against the native program. Run after `node web/build.mjs` and the release build:
//   node bench/web_page_bench.mjs
import { createRequire } from 'node:module';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const dist = path.join(root, 'web', 'dist');
const require = createRequire(path.join(root, 'web', 'package.json'));
const { chromium } = require('playwright-core');
const { serve } = await import(path.join(root, 'web', 'test', 'server.mjs'));

const gz = (f) => zlib.gzipSync(fs.readFileSync(path.join(dist, f)), { level: 9 }).length;
const br = (f) => zlib.brotliCompressSync(fs.readFileSync(path.join(dist, f))).length;
const page = ['index.html', 'app.js', 'app.css', 'style.css', 'worker.js'];
const full = ['algexec.js', 'algexec.wasm'];
const lite = ['algexec-lite.js', 'algexec-lite.wasm'];
const sum = (fs_, fn) => fs_.reduce((a, f) => a + fn(f), 0);
const kb = (n) => (n / 1024).toFixed(1) + ' KB';
console.log(`page without modules: gzip ${kb(sum(page, gz))}, brotli ${kb(sum(page, br))}`);
console.log(`page + algexec:       gzip ${kb(sum([...page, ...full], gz))}, brotli ${kb(sum([...page, ...full], br))}`);
console.log(`page + both modules:  gzip ${kb(sum([...page, ...full, ...lite], gz))}, brotli ${kb(sum([...page, ...full, ...lite], br))}`);
console.log(`guide (guia.html, loaded on demand): gzip ${kb(gz('guia.html'))}`);

const loop = 'ALGORITMO\nDECLARE\nI, S NUMERICO\nFIM_DECLARE\nPARA I DE 1 ATE 10000000\nS <- S + I * 2\nFIM_PARA\nESCREVA S\nFIM_ALGORITMO.\n';

const server = await serve(dist);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });
try {
  const loads = [];
  for (let i = 0; i < 5; i++) {
    const context = await browser.newContext();
    const p = await context.newPage();
    const t0 = Date.now();
    await p.goto(url);
    await p.waitForFunction(() => window.algPage && window.algPage.ready);
    const ready = Date.now() - t0;
    await p.click('#executar');
    await p.waitForFunction(() => window.algPage.terminalText().includes('Arquivo a ser aberto'));
    loads.push([ready, Date.now() - t0]);
    await context.close();
  }
  loads.sort((a, b) => a[1] - b[1]);
  const [ready, prompt] = loads[2];
  console.log(`open -> modules ready: ${ready} ms; open -> first prompt after Executar: ${prompt} ms (median of 5, fresh cache each)`);

  const p = await browser.newPage();
  await p.goto(url);
  await p.waitForFunction(() => window.algPage && window.algPage.ready);
  const times = [];
  for (let i = 0; i < 3; i++) {
    const r = await p.evaluate(async (src) => {
      const r = await window.algPage.runCase('algexec', [{ name: 'loop.alg', bytes: new TextEncoder().encode(src) }],
        new TextEncoder().encode('loop.alg\n'));
      return { ms: r.elapsed, out: new TextDecoder().decode(r.stdout) };
    }, loop);
    times.push(r.ms);
    if (!r.out.includes('100000010000000')) throw new Error('unexpected output: ' + r.out);
  }
  times.sort((a, b) => a - b);
  console.log(`counted loop, 10M passes, in the page: ${times[1].toFixed(0)} ms (median of 3, worker start included)`);
} finally {
  await browser.close();
  server.close();
}

const native = path.join(root, 'build', 'release', 'algexec');
if (fs.existsSync(native)) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'alg-bench-'));
  fs.writeFileSync(path.join(dir, 'loop.alg'), loop);
  const times = [];
  for (let i = 0; i < 3; i++) {
    const t0 = process.hrtime.bigint();
    spawnSync(native, [], { cwd: dir, input: 'loop.alg\n' });
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  fs.rmSync(dir, { recursive: true, force: true });
  times.sort((a, b) => a - b);
  console.log(`counted loop, 10M passes, native algexec: ${times[1].toFixed(0)} ms (median of 3)`);
}
