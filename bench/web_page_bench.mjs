// The page's size and speed: the bytes a first visit downloads, the time from opening the page
// to the modules ready and to the first prompt, at two screen sizes, and the counted loop of 10 million passes in the page
// against the native program. Run after `node web/build.mjs` and the release build:
//   node bench/web_page_bench.mjs
import { createRequire } from 'node:module';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const dist = path.join(root, 'web', 'dist');
const require = createRequire(path.join(root, 'web', 'package.json'));
const { chromium } = require('playwright-core');
const { serve } = await import(path.join(root, 'web', 'test', 'server.mjs'));

const kb = (n) => (n / 1024).toFixed(1) + ' KB';
const loop = 'ALGORITMO\nDECLARE\nI, S NUMERICO\nFIM_DECLARE\nPARA I DE 1 ATE 10000000\nS <- S + I * 2\nFIM_PARA\nESCREVA S\nFIM_ALGORITMO.\n';
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });
let url;
let server;
try {
  // A first visit, fresh cache each time, at two screen sizes, with the files sent compressed
  // (the precompressed copies) and sent as they are: the bytes the server sent until the page
  // was ready and kept for offline use, the time to the modules ready and to the first prompt.
  for (const precompressed of [true, false]) {
    server = await serve(dist, 0, { precompressed });
    url = `http://127.0.0.1:${server.address().port}/`;
    for (const [w, h] of [[1280, 800], [390, 844]]) {
      const ready = [];
      const prompt = [];
      const sent = [];
      const requests = [];
      for (let i = 0; i < 5; i++) {
        const context = await browser.newContext({ viewport: { width: w, height: h }, bypassCSP: true });
        const p = await context.newPage();
        const before = server.log.length;
        const t0 = Date.now();
        await p.goto(url);
        await p.waitForFunction(() => window.algPage && window.algPage.ready);
        ready.push(Date.now() - t0);
        await p.click('#executar');
        await p.waitForFunction(() => window.algPage.terminalText().includes('Arquivo a ser aberto'));
        prompt.push(Date.now() - t0);
        await p.evaluate(() => navigator.serviceWorker.ready);
        await p.waitForTimeout(300);
        const log = server.log.slice(before);
        sent.push(log.reduce((n, l) => n + l.bytes, 0));
        requests.push(log.length);
        await context.close();
      }
      console.log(`${precompressed ? 'compressed' : 'plain     '} ${w}x${h}: sent ${kb(median(sent))} in ${median(requests)} requests; ` +
        `open -> ready ${median(ready)} ms; open -> first prompt ${median(prompt)} ms (median of 5)`);
    }
    if (!precompressed) break;
    server.close();
  }
  server.close();
  server = await serve(dist);
  url = `http://127.0.0.1:${server.address().port}/`;

  const p = await (await browser.newContext({ bypassCSP: true })).newPage();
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
  server?.close();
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
