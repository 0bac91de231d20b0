// The page in a real browser (Debian's chromium through playwright-core): every example run
// through the page's own controls and every program case run with its typed input give the
// console output and the PROG.DMP bytes of the cases; the error mark, Stop, a program that
// writes without end, files, the browser's storage and the screenshot.
//
//   node test/browser.test.mjs           (after node build.mjs)
// CHROMIUM names the browser (default /usr/bin/chromium).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { AxeBuilder } from '@axe-core/playwright';
import { serve } from './server.mjs';
import { readCp850Table } from '../build.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const dist = path.resolve(here, '..', 'dist');

const upper = readCp850Table();
const toText = (bytes) => Array.from(bytes, (b) => (b < 128 ? String.fromCharCode(b) : String.fromCodePoint(upper[b - 128]))).join('');
const toCp850 = (text) => Buffer.from(Array.from(text, (ch) => {
  const cp = ch.codePointAt(0);
  return cp < 128 ? cp : 128 + upper.indexOf(cp);
}));

let server;
let browser;
let context;
let page;
let base;
const requests = [];

async function openPage() {
  const p = await context.newPage();
  p.on('request', (r) => { if (/^https?:/.test(r.url())) requests.push(r.url()); });
  p.on('pageerror', (e) => { throw new Error('page error: ' + e.message); });
  await p.goto(base);
  await p.waitForFunction(() => window.algPage && window.algPage.ready, null, { timeout: 30000 });
  return p;
}

before(async () => {
  assert.ok(fs.existsSync(path.join(dist, 'index.html')), 'build the page first: node build.mjs');
  server = await serve(dist);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox'],
  });
  // Playwright's waiting helpers evaluate strings, which the page's own policy forbids: the
  // policy is checked in a context of its own.
  context = await browser.newContext({ viewport: { width: 1400, height: 900 }, acceptDownloads: true, bypassCSP: true });
  page = await openPage();
});

after(async () => {
  await browser?.close();
  server?.close();
});

// The case's expected files for a dialect (the -lite variant when there is one).
function expected(dir, dialect) {
  const pick = (base, ext) => {
    const lite = path.join(dir, `${base}-lite${ext}`);
    return dialect === 'algexec-lite' && fs.existsSync(lite) ? lite : path.join(dir, base + ext);
  };
  const read = (f) => (fs.existsSync(f) ? fs.readFileSync(f) : null);
  const status = read(pick('status', ''));
  let out = read(pick('expected', '.out'));
  if (dialect === 'algexec-lite' && !fs.existsSync(path.join(dir, 'expected-lite.out')) &&
      fs.existsSync(path.join(dir, 'expected-lite.derived'))) {
    // The full program's output with the reduced program's closing lines (tests/run_case.sh).
    const closing = Buffer.from('Fazendo dump\n');
    if (out.subarray(out.length - closing.length).equals(closing))
      out = Buffer.concat([out.subarray(0, out.length - closing.length), Buffer.from('Fazendo dump...\nPronto.\n')]);
  }
  const dumpHash = read(pick('expected', '.dmp.sha256'));
  return {
    out,
    dump: read(pick('expected', '.dmp')),
    dumpHash: dumpHash ? dumpHash.toString().trim().split(/\s+/)[0] : null,
    input: read(pick('input', '')) ?? Buffer.alloc(0),
    status: status ? Number(status.toString().trim()) : 0,
  };
}

function caseFiles(dir) {
  const files = [];
  const filesDir = path.join(dir, 'files');
  if (fs.existsSync(filesDir)) {
    for (const name of fs.readdirSync(filesDir)) {
      const full = path.join(filesDir, name);
      if (fs.statSync(full).isDirectory()) files.push({ name, dir: true });
      else files.push({ name, bytes: [...fs.readFileSync(full)] });
    }
  }
  // A case that writes its large input itself (tests/run_case.sh).
  const generate = path.join(dir, 'generate');
  if (fs.existsSync(generate)) {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'alg-case-'));
    try {
      const r = spawnSync('bash', [generate], { cwd: work });
      assert.equal(r.status, 0, `${generate} failed`);
      for (const name of fs.readdirSync(work)) files.push({ name, bytes: [...fs.readFileSync(path.join(work, name))] });
    } finally {
      fs.rmSync(work, { recursive: true, force: true });
    }
  }
  return files;
}

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// got.dump is the SHA-256 of the PROG.DMP bytes (a dump may be tens of megabytes).
function checkRun(name, got, want, oldDump) {
  assert.equal(got.crash, null, `${name}: the module failed: ${got.crash}`);
  assert.equal(got.status, want.status, `${name}: exit status`);
  assert.equal(toText(got.stdout), toText(want.out), `${name}: console output`);
  if (want.dump || want.dumpHash) {
    assert.ok(got.dump, `${name}: no PROG.DMP`);
    assert.equal(got.dump, want.dumpHash ?? sha256(want.dump), `${name}: PROG.DMP differs`);
  } else if (oldDump) {
    assert.equal(got.dump, sha256(oldDump), `${name}: the old PROG.DMP was changed`);
  } else {
    assert.equal(got.dump, null, `${name}: PROG.DMP written, none expected`);
  }
}

async function lastRun(p) {
  await p.waitForFunction(() => document.querySelector('#parar').disabled, null, { timeout: 30000 });
  return p.evaluate(() => {
    const l = window.algPage.last;
    return window.algPage.digest(l);
  });
}

test('every example, run through the page, gives the output and the dump of its case', async () => {
  const examples = path.join(root, 'tests', 'examples');
  const names = fs.readdirSync(examples).sort();
  assert.ok(names.length >= 10, 'the examples and their cases are present');
  const listed = await page.$$eval('#exemplos option', (os) => os.map((o) => o.value).filter(Boolean));
  for (const name of names) {
    const dir = path.join(examples, name);
    assert.ok(listed.includes(`${name}.alg`), `${name}.alg is offered among the examples`);
    for (const dialect of ['algexec', 'algexec-lite']) {
      if (dialect === 'algexec-lite' && !['expected-lite.out', 'expected-lite.derived'].some((f) => fs.existsSync(path.join(dir, f)))) continue;
      const want = expected(dir, dialect);
      await page.selectOption('#exemplos', `${name}.alg`);
      await page.selectOption('#dialeto', dialect);
      await page.click('#executar');
      // The page types the file name; the person types the rest, line after line.
      const lines = toText(want.input).split('\n').slice(1);
      if (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
      for (const line of lines) {
        await page.keyboard.type(line);
        await page.keyboard.press('Enter');
      }
      checkRun(`${name} (${dialect})`, await lastRun(page), want, null);
    }
  }
});

test('every program case, with its files and typed input, gives its output, status and dump', async () => {
  const programs = path.join(root, 'tests', 'programs');
  let ran = 0;
  // One folder per subject, one folder per case inside it.
  const names = fs.readdirSync(programs).sort()
    .flatMap((subject) => fs.readdirSync(path.join(programs, subject)).sort().map((c) => `${subject}/${c}`));
  for (const name of names) {
    const dir = path.join(programs, name);
    for (const [dialect, outs] of [['algexec', ['expected.out']], ['algexec-lite', ['expected-lite.out', 'expected-lite.derived']]]) {
      if (!outs.some((out) => fs.existsSync(path.join(dir, out)))) continue;
      const want = expected(dir, dialect);
      const files = caseFiles(dir);
      const old = files.find((f) => f.name === 'PROG.DMP' && !f.dir);
      const got = await page.evaluate(async ([d, f, input]) => {
        const r = await window.algPage.runCase(d, f.map((x) => (x.dir ? x : { name: x.name, bytes: Uint8Array.from(x.bytes) })),
          Uint8Array.from(input));
        return window.algPage.digest(r);
      }, [dialect, files, [...want.input]]);
      checkRun(`${name} (${dialect})`, got, want, old ? Buffer.from(old.bytes) : null);
      ran++;
    }
  }
  assert.ok(ran >= 12, `${ran} program cases ran`);
});

// The native program's run of the same source and input, when the native build is there.
function nativeRun(dialect, name, source, input) {
  const prog = path.join(root, 'build', 'release', dialect);
  if (!fs.existsSync(prog)) return null;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'alg-web-'));
  try {
    fs.writeFileSync(path.join(dir, name), source);
    const r = spawnSync(prog, [], { cwd: dir, input, maxBuffer: 1 << 28 });
    const dumpFile = path.join(dir, 'PROG.DMP');
    return { status: r.status, out: r.stdout, dump: fs.existsSync(dumpFile) ? fs.readFileSync(dumpFile) : null, input: Buffer.alloc(0) };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('deep programs: nested loops reading at every level and a long chained expression run as natively', async (t) => {
  const loops = Buffer.from('ALGORITMO FUNDO\nDECLARE\nA NUMERICO\nFIM_DECLARE\n' + 'REPITA\n'.repeat(250) +
    'A <- A + 1\n' + 'LEIA A\nATE_QUE A > 0\n'.repeat(250) + 'ESCREVA A\nFIM_ALGORITMO.\n');
  const chain = Buffer.from('ALGORITMO CADEIA\nDECLARE\nT LITERAL\nFIM_DECLARE\nT <- "a\n"' + ' + "b\n"'.repeat(2000) +
    '\nESCREVA T\nFIM_ALGORITMO.\n');
  const cases = [['fundo.alg', loops, 'fundo.alg\n' + '0\n1\n'.repeat(250)], ['cadeia.alg', chain, 'cadeia.alg\n']];
  for (const [name, source, typed] of cases) {
    const want = nativeRun('algexec', name, source, Buffer.from(typed));
    if (!want) {
      t.skip('the native build (build/release) is missing');
      return;
    }
    const got = await page.evaluate(async ([n, src, input]) => {
      const r = await window.algPage.runCase('algexec', [{ name: n, bytes: Uint8Array.from(src) }], Uint8Array.from(input));
      return window.algPage.digest(r);
    }, [name, [...source], [...Buffer.from(typed)]]);
    checkRun(name, got, want, null);
  }
});

test('typed numbers are read to the same doubles as natively', async (t) => {
  // Typed numbers whose native (extended precision) reading differs from the literal's
  // (correctly rounded) value, then a few ordinary ones.
  const numbers = ['67807.22019', '82790.78557', '24492.06358', '57092.46659', '82586.31106', '26815.24892',
    '76053.16057', '73631.03557', '2179.20299', '6686.81223', '20057.53017', '25402.62392', '65428.96803',
    '0.1', '3.14159', '123456.789', '99999.99999', '0.3333333'];
  let source = 'ALGORITMO NUMEROS\nDECLARE\nX NUMERICO\nFIM_DECLARE\n';
  for (const n of numbers) source += `LEIA X\nESCREVA X = ${n}, " ", X * 100000\n`;
  source += 'FIM_ALGORITMO.\n';
  const typed = 'numeros.alg\n' + numbers.join('\n') + '\n';
  const want = nativeRun('algexec', 'numeros.alg', Buffer.from(source), Buffer.from(typed));
  if (!want) {
    t.skip('the native build (build/release) is missing');
    return;
  }
  assert.match(want.out.toString(), /FALSE/, 'the table holds numbers read apart from their literal');
  const got = await page.evaluate(async ([src, input]) => {
    const r = await window.algPage.runCase('algexec', [{ name: 'numeros.alg', bytes: new TextEncoder().encode(src) }],
      new TextEncoder().encode(input));
    return window.algPage.digest(r);
  }, [source, typed]);
  checkRun('numeros', got, want, null);
});

test('a rejected program is explained and its error line marked', async () => {
  const source = 'ALGORITMO ERRO\nDECLARE\nX NUMERICO\nFIM_DECLARE\nX <- 1\nESCREVA Y\nFIM_ALGORITMO.\n';
  await setEditor(page, source, 'erro.alg');
  await page.selectOption('#dialeto', 'algexec');
  await page.click('#executar');
  const run = await lastRun(page);
  assert.match(toText(run.stdout), /Erro na linha 6: Identificador desconhecido/);
  const marked = await page.$$eval('.cm-linha-erro', (ls) => ls.map((l) => l.textContent));
  assert.deepEqual(marked, ['ESCREVA Y']);
  const box = await page.textContent('#resultado');
  assert.match(box, /erro na linha 6/);
  assert.match(box, /Significado: Um nome usado no programa não foi declarado/);
  assert.match(box, /O que fazer: /);
});

test('the editor marks the reserved words of the chosen program', async () => {
  await setEditor(page, 'ENQUANTO PARA PASSO ATE X\n', 'palavras.alg');
  // The class of the span that holds each word.
  const classes = () => page.$$eval('.cm-line span', (spans) => Object.fromEntries(spans.map((s) => [s.textContent, s.className])));
  await page.selectOption('#dialeto', 'algexec');
  let c = await classes();
  assert.ok(c.ENQUANTO && c.ENQUANTO === c.PARA && c.PARA === c.ATE, JSON.stringify(c));
  await page.selectOption('#dialeto', 'algexec-lite');
  c = await classes();
  assert.ok(c.ENQUANTO, 'ENQUANTO stays reserved');
  assert.ok(c.PARA !== c.ENQUANTO && c.PASSO !== c.ENQUANTO && c.ATE !== c.ENQUANTO, JSON.stringify(c));
  await page.selectOption('#dialeto', 'algexec');
});

test('after each "?" the cursor stands on it, and typing overwrites it', async () => {
  await setEditor(page, 'ALGORITMO P\nDECLARE\nX NUMERICO\nFIM_DECLARE\nLEIA X\nESCREVA X * 2\nFIM_ALGORITMO.\n', 'p.alg');
  await page.click('#executar');
  await page.waitForFunction(() => window.algPage.terminalLine().text.startsWith('?'));
  const at = await page.evaluate(() => window.algPage.terminalLine());
  assert.equal(at.text.trimEnd(), '?');
  assert.equal(at.cursorX, 0);
  await page.keyboard.type('21');
  await page.keyboard.press('Enter');
  const run = await lastRun(page);
  assert.match(toText(run.stdout), /Executando\.\.\.\n\?\x0842\n/);
  const screen = await page.evaluate(() => window.algPage.terminalText());
  assert.match(screen, /\n21\s*\n42\s*\n/);
});

test('Ctrl+D at a prompt ends the input: the run-time report 100, explained', async () => {
  await page.selectOption('#exemplos', 'media.alg');
  await page.click('#executar');
  await page.waitForFunction(() => window.algPage.terminalLine().text.startsWith('?'));
  await page.keyboard.press('Control+D');
  const run = await lastRun(page);
  assert.equal(run.status, 100);
  assert.match(toText(run.stdout), /Primeira nota:\n\?\x08Runtime error 100 at 0x00000000\n$/);
  const box = await page.textContent('#resultado');
  assert.match(box, /Erro de execução 100/);
  assert.match(box, /Significado: Falha de leitura/);
  assert.equal(await page.textContent('#dump-texto'), 'Esta execução não escreveu o PROG.DMP.');
});

test('a run-time error is told from the event channel: its line marked, its command and the values it read', async () => {
  const source = 'ALGORITMO MEDIA\nDECLARE\nS, N, M NUMERICO\nFIM_DECLARE\nS <- 10\nESCREVA "Executando..."\nM <- S / N\nFIM_ALGORITMO.\n';
  await setEditor(page, source, 'divide.alg');
  await page.selectOption('#dialeto', 'algexec');
  await page.click('#executar');
  const run = await lastRun(page);
  assert.equal(run.status, 200);
  const box = await page.textContent('#resultado');
  assert.match(box, /Erro de execução 200/);
  assert.match(box, /Mensagem: Runtime error 200 at 0x00000000/);
  assert.match(box, /Comando: M <- S \/ N/);
  assert.match(box, /Valores: S = 10, N = 0/);
  assert.deepEqual(await page.$$eval('.cm-linha-erro', (ls) => ls.map((l) => l.textContent)), ['M <- S / N']);
  await page.screenshot({ path: path.join(dist, 'erro-de-execucao.png') });
});

test('Stop ends an endless loop, and an endless writer leaves the page responsive', async () => {
  await setEditor(page, 'ALGORITMO SEMFIM\nDECLARE\nX NUMERICO\nFIM_DECLARE\nX <- 0\nENQUANTO X >= 0\nX <- X + 1\nFIM_ENQUANTO\nFIM_ALGORITMO.\n', 'semfim.alg');
  await page.click('#executar');
  await page.waitForTimeout(500);
  assert.equal(await page.isDisabled('#parar'), false);
  await page.click('#parar');
  assert.equal(await page.isDisabled('#executar'), false);
  assert.match(await page.textContent('#resultado'), /interrompida/);

  await setEditor(page, 'ALGORITMO ESCREVE\nDECLARE\nX NUMERICO\nFIM_DECLARE\nX <- 0\nENQUANTO X >= 0\nX <- X + 1\nESCREVA "linha ", X\nFIM_ENQUANTO\nFIM_ALGORITMO.\n', 'escreve.alg');
  await page.click('#executar');
  await page.waitForTimeout(1500);
  for (let i = 0; i < 5; i++) {
    const t0 = Date.now();
    await page.evaluate(() => 1);
    assert.ok(Date.now() - t0 < 500, 'the page answers while the program writes');
    await page.waitForTimeout(200);
  }
  const [rows, shownRows] = await page.evaluate(() => [window.algPage.terminalRows(), window.algPage.terminalShownRows()]);
  assert.ok(rows <= 5000 + shownRows, `the scroll-back stays bounded (${rows} rows)`);
  const shown = await page.evaluate(() => window.algPage.terminalLine(-1).text);
  await page.click('#parar');
  assert.match(shown, /^linha \d+/);
});

test('a file is opened from and saved to code page 850', async () => {
  const text = 'ALGORITMO ACENTO\n{ ação e lição }\nESCREVA "Olá, você"\nFIM_ALGORITMO.\n';
  await page.setInputFiles('#arquivo', { name: 'acento.alg', mimeType: 'application/octet-stream', buffer: toCp850(text) });
  await page.waitForFunction(() => document.querySelector('#nome').value === 'acento.alg');
  assert.equal(await page.evaluate(() => window.algPage.editorText()), text);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#salvar')]);
  assert.equal(download.suggestedFilename(), 'acento.alg');
  const saved = fs.readFileSync(await download.path());
  assert.ok(saved.equals(toCp850(text)), 'saved in code page 850');
  await page.click('#executar');
  const run = await lastRun(page);
  assert.match(toText(run.stdout), /Olá, você\n/);
});

test('programs are kept in the browser and nothing is fetched after the load', async () => {
  await setEditor(page, 'ALGORITMO GUARDADO\nFIM_ALGORITMO.\n', 'guardado.alg');
  await page.click('#guardar');
  const second = await openPage();
  try {
    await second.selectOption('#guardados', 'guardado.alg');
    assert.equal(await second.evaluate(() => window.algPage.editorText()), 'ALGORITMO GUARDADO\nFIM_ALGORITMO.\n');
    const before = requests.length;
    await second.selectOption('#exemplos', 'media.alg');
    await second.click('#executar');
    await second.keyboard.type('7\n5\n');
    await lastRun(second);
    assert.deepEqual(requests.slice(before), [], 'no request after the load');
  } finally {
    await second.close();
  }
});

test('after its first load the page opens and runs offline', async () => {
  const p = await openPage();
  try {
    await p.evaluate(() => navigator.serviceWorker.ready);
    await context.setOffline(true);
    await p.reload();
    await p.waitForFunction(() => window.algPage && window.algPage.ready, null, { timeout: 30000 });
    await p.selectOption('#exemplos', 'media.alg');
    await p.click('#executar');
    await p.keyboard.type('7\n5\n');
    const run = await lastRun(p);
    assert.equal(run.status, 0);
    assert.match(toText(run.stdout), /Média: 6\n/);
  } finally {
    await context.setOffline(false);
    await p.close();
  }
});

test('screenshot of the page running an example', async () => {
  await page.selectOption('#exemplos', 'media.alg');
  await page.selectOption('#dialeto', 'algexec');
  await page.click('#executar');
  await page.keyboard.type('6.5\n8\n');
  await lastRun(page);
  const file = path.join(dist, 'pagina-web.png');
  await page.screenshot({ path: file });
  assert.ok(fs.statSync(file).size > 10000);
});


// ---- What a learner meets: names, sizes, keys, reading aids, files, questions, tabs ----

const SIZES = [['desktop', 1280, 800], ['phone', 390, 844], ['small phone', 360, 740]];

async function pageAt(width, height) {
  const c = await browser.newContext({ viewport: { width, height }, bypassCSP: true, acceptDownloads: true });
  const p = await c.newPage();
  p.on('pageerror', (e) => { throw new Error('page error: ' + e.message); });
  await p.goto(base);
  await p.waitForFunction(() => window.algPage && window.algPage.ready, null, { timeout: 30000 });
  return p;
}

// Answers the page's question with the button whose text begins `label`.
async function answer(p, label) {
  await p.waitForSelector('#pergunta[open]');
  await p.click(`#pergunta-botoes button:text-matches("^${label}")`);
  await p.waitForSelector('#pergunta:not([open])', { state: 'attached' });
}

test('a program named with accents, or with a very long name, is found and runs', async () => {
  const source = 'ALGORITMO NOME\nESCREVA "certo"\nFIM_ALGORITMO.\n';
  for (const name of ['média.alg', 'exercício ação.alg', 'x'.repeat(300) + '.alg']) {
    await setEditor(page, source, 'a.alg');
    await page.fill('#nome', name);
    await page.click('#executar');
    const run = await lastRun(page);
    assert.equal(run.status, 0, `${name.slice(0, 20)}: ${toText(run.stdout)}`);
    assert.match(toText(run.stdout), /Executando\.\.\.\ncerto\n/);
  }
});

test('at every size the page fits the screen: controls in reach, terminal fitted, the error line beside its explanation', async () => {
  const source = 'ALGORITMO ERRO\nDECLARE\nX NUMERICO\nFIM_DECLARE\nX <- 1\nESCREVA "uma linha bem comprida que passa das oitenta colunas do terminal de antes", Y\nFIM_ALGORITMO.\n';
  for (const [label, width, height] of SIZES) {
    const p = await pageAt(width, height);
    try {
      const shown = (sel) => {
        const e = document.querySelector(sel);
        const r = e?.getBoundingClientRect();
        return r != null && r.width > 0 && r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;
      };
      const inView = (sel) => p.evaluate(shown, sel);
      // On a narrow screen the page scrolls to the outcome once the editor has scrolled to the
      // marked line, a frame or two after the run ends.
      const comesIntoView = (sel) => p.waitForFunction(shown, sel, { timeout: 10000 })
        .then(() => true, (e) => { if (e.name === 'TimeoutError') return false; throw e; });
      assert.equal(await p.evaluate(() => document.documentElement.scrollWidth), width, `${label}: no sideways scroll`);
      assert.ok(await inView('#executar'), `${label}: Executar is on screen`);
      assert.ok(await inView('#parar'), `${label}: Parar is on screen`);
      const fits = await p.evaluate(() => {
        const box = document.querySelector('#terminal');
        const screen = box.querySelector('.xterm-screen');
        return { cols: window.algPage.terminalCols(), screen: screen.getBoundingClientRect().width, box: box.clientWidth };
      });
      assert.ok(fits.screen <= fits.box, `${label}: terminal ${fits.screen}px in a ${fits.box}px box`);
      assert.ok(fits.box - fits.screen < 40, `${label}: terminal fills its box (${fits.cols} columns)`);
      await setEditor(p, source, 'erro.alg');
      await p.click('#executar');
      await lastRun(p);
      assert.ok(await comesIntoView('#resultado .linha-citada'), `${label}: the error line is on screen`);
      assert.match(await p.textContent('#resultado .linha-citada'), /^6 │ ESCREVA "uma linha/);
      assert.ok(await p.$eval('#resultado', (e) => [...e.querySelectorAll('p')].some((q) => q.textContent.startsWith('Significado'))
        && e.getBoundingClientRect().top >= 0), `${label}: its explanation is on screen`);
    } finally {
      await p.context().close();
    }
  }
  // Narrowed, the terminal is fitted again.
  const p = await pageAt(1280, 800);
  try {
    const wide = await p.evaluate(() => window.algPage.terminalCols());
    await p.setViewportSize({ width: 390, height: 844 });
    await p.waitForFunction((w) => window.algPage.terminalCols() < w, wide);
  } finally {
    await p.context().close();
  }
});

test('output written before a silent computation is shown at once and stays on Parar', async () => {
  await setEditor(page, 'ALGORITMO CALADO\nDECLARE\nX NUMERICO\nFIM_DECLARE\nESCREVA "antes do laço"\nX <- 0\nENQUANTO X >= 0\nX <- X + 1\nFIM_ENQUANTO\nFIM_ALGORITMO.\n', 'calado.alg');
  await page.click('#executar');
  await page.waitForFunction(() => /antes do laço/.test(window.algPage.terminalText()), null, { timeout: 3000 });
  assert.match(await page.evaluate(() => window.algPage.terminalText()), /Lendo\.\.\.\s*\nExecutando\.\.\.\s*\nantes do laço/);
  await page.click('#parar');
  assert.match(await page.evaluate(() => window.algPage.terminalText()), /antes do laço/);
});

test('keyboard: shortcuts run and stop, Tab leaves the terminal, Esc goes back to the editor', async () => {
  assert.match(await page.textContent('#atalhos'), /Ctrl\s*\+\s*Enter executa.*Esc para a execução/s);
  await setEditor(page, 'ALGORITMO TECLAS\nDECLARE\nX NUMERICO\nFIM_DECLARE\nLEIA X\nESCREVA X\nFIM_ALGORITMO.\n', 'teclas.alg');
  const focusIn = () => page.evaluate(() => (document.querySelector('#terminal').contains(document.activeElement) ? 'terminal'
    : document.querySelector('#editor').contains(document.activeElement) ? 'editor' : document.activeElement.id || document.activeElement.tagName));
  await page.click('.cm-content');
  await page.keyboard.press('Control+Enter');
  await page.waitForFunction(() => !document.querySelector('#parar').disabled);
  assert.equal(await focusIn(), 'terminal', 'the run puts the focus in the terminal');
  await page.keyboard.press('Escape');
  assert.equal(await page.isDisabled('#parar'), true, 'Esc stops the run');
  assert.match(await page.textContent('#resultado'), /interrompida/);
  for (const key of ['Tab', 'Shift+Tab']) {
    await page.focus('#terminal textarea');
    await page.keyboard.press(key);
    assert.notEqual(await focusIn(), 'terminal', `${key} leaves the terminal`);
  }
  await page.focus('#terminal textarea');
  await page.keyboard.press('Escape');
  assert.equal(await focusIn(), 'editor', 'Esc in the terminal goes back to the editor');
  // In the editor Tab indents; Esc then Tab leaves it.
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  assert.notEqual(await focusIn(), 'editor', 'Esc, Tab leaves the editor');
});

test('screen readers: every control is named, the output is read in a live log', async () => {
  assert.equal(await page.getAttribute('.cm-content', 'aria-label'), 'Editor do programa');
  assert.match(await page.getAttribute('#terminal textarea', 'aria-label'), /^Terminal/);
  assert.equal(await page.getAttribute('#leitor', 'role'), 'log');
  await page.selectOption('#exemplos', 'media.alg');
  await page.click('#executar');
  await page.keyboard.type('7\n5\n');
  await lastRun(page);
  await page.waitForFunction(() => /Média: 6/.test(document.querySelector('#leitor').textContent));
  const lines = await page.$$eval('#leitor div', (ds) => ds.map((d) => d.textContent));
  assert.ok(lines.includes('Primeira nota:') && lines.includes('Média: 6'), JSON.stringify(lines));
  assert.ok(!lines.some((l) => l.includes('\b')), 'no control characters are read out');
});

test('a UTF-8 file opens with its accents; pasted curly quotes become plain; characters outside code page 850 are marked', async () => {
  const text = 'ALGORITMO UTF\n{ ação e lição }\nESCREVA "Olá, você"\nFIM_ALGORITMO.\n';
  await page.setInputFiles('#arquivo', { name: 'utf.alg', mimeType: 'text/plain', buffer: Buffer.from(text, 'utf8') });
  await page.waitForFunction(() => document.querySelector('#nome').value === 'utf.alg');
  assert.equal(await page.evaluate(() => window.algPage.editorText()), text);
  assert.match(await page.textContent('#aviso-arquivo'), /UTF-8/);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#salvar')]);
  assert.ok(fs.readFileSync(await download.path()).equals(toCp850(text)), 'saved in code page 850');

  await setEditor(page, 'ALGORITMO COLADO\n\nFIM_ALGORITMO.\n', 'colado.alg');
  await page.evaluate(() => {
    const view = window.algPage.editor;
    view.dispatch({ selection: { anchor: view.state.doc.line(2).from } });
    const data = new DataTransfer();
    data.setData('text/plain', 'ESCREVA \u201Cvalor \u2013 ok\u201D, \u2018a\u2019 \u2713');
    view.contentDOM.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  assert.equal(await page.evaluate(() => window.algPage.editorText().split('\n')[1]), 'ESCREVA "valor - ok", \'a\' \u2713');
  assert.deepEqual(await page.$$eval('.cm-fora-850', (ms) => ms.map((m) => m.textContent)), ['\u2713']);
  await page.click('#executar');
  await lastRun(page);
  assert.match(await page.textContent('#aviso-arquivo'), /não existem no código 850 \(\u2713\)/);
});

test('work is never replaced or deleted without a question; closing an unsaved tab asks too', async () => {
  await setEditor(page, 'ALGORITMO MEU\nFIM_ALGORITMO.\n', 'meu.alg');
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('\n{ mudado }');
  const mine = await page.evaluate(() => window.algPage.editorText());
  // Cancel keeps it; a new tab keeps it beside the example.
  await page.selectOption('#exemplos', 'media.alg');
  await answer(page, 'Cancelar');
  assert.equal(await page.evaluate(() => window.algPage.editorText()), mine);
  // Esc is Cancelar too.
  await page.selectOption('#exemplos', 'media.alg');
  await page.waitForSelector('#pergunta[open]');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#pergunta:not([open])', { state: 'attached' });
  assert.equal(await page.evaluate(() => window.algPage.editorText()), mine);
  // The browser tells of a dialog's close a frame later: a question asked at once after
  // another is answered still waits for its own answer two frames on.
  const waits = await page.evaluate(async () => {
    const pick = () => {
      const sel = document.querySelector('#exemplos');
      sel.value = 'media.alg';
      sel.dispatchEvent(new Event('change'));
    };
    const cancel = () => [...document.querySelectorAll('#pergunta-botoes button')].find((b) => b.textContent === 'Cancelar').click();
    pick();
    cancel();
    pick();
    await new Promise((next) => requestAnimationFrame(() => requestAnimationFrame(next)));
    return document.querySelector('#pergunta').open;
  });
  assert.ok(waits, 'the question asked at once is still open');
  await answer(page, 'Cancelar');
  assert.equal(await page.evaluate(() => window.algPage.editorText()), mine);
  await page.selectOption('#exemplos', 'media.alg');
  await answer(page, 'Abrir numa nova aba');
  assert.deepEqual(await page.evaluate(() => window.algPage.tabNames()), ['meu.alg', 'media.alg']);
  await page.click('#abas .aba:first-child .nome-aba');
  assert.equal(await page.evaluate(() => window.algPage.editorText()), mine);
  // Closing it asks; the answer Cancelar keeps the tab.
  await page.click('#abas .aba:first-child .fechar');
  await answer(page, 'Cancelar');
  assert.equal((await page.evaluate(() => window.algPage.tabNames())).length, 2);
  await page.click('#abas .aba:first-child .fechar');
  await answer(page, 'Fechar sem guardar');
  assert.deepEqual(await page.evaluate(() => window.algPage.tabNames()), ['media.alg']);
  // Apagar asks.
  await page.click('#guardar');
  await page.selectOption('#guardados', 'media.alg');
  await page.click('#apagar');
  await answer(page, 'Cancelar');
  assert.ok((await page.$$eval('#guardados option', (os) => os.map((o) => o.value))).includes('media.alg'));
  await page.selectOption('#guardados', 'media.alg');
  await page.click('#apagar');
  await answer(page, 'Apagar');
  assert.ok(!(await page.$$eval('#guardados option', (os) => os.map((o) => o.value))).includes('media.alg'));
});

test('a new program gets a new name; another program opened clears the last run from the screen', async () => {
  await page.selectOption('#exemplos', 'fatorial.alg').catch(() => {});
  if (await page.isVisible('#pergunta[open]')) await answer(page, 'Substituir');
  await page.click('#executar');
  await page.keyboard.type('5\n');
  await lastRun(page);
  assert.equal(await page.isHidden('#dump-baixar'), false, 'the run wrote its dump');
  await page.click('#nova-aba');
  const name = await page.inputValue('#nome');
  assert.match(name, /^programa(-\d+)?\.alg$/);
  assert.equal(await page.evaluate(() => window.algPage.editorText()), '');
  const screen = await page.evaluate(() => ({
    terminal: window.algPage.terminalText().trim(), tree: document.querySelector('#dump-arvore').textContent,
    dump: document.querySelector('#dump-texto').textContent, link: document.querySelector('#dump-baixar').hidden,
    outcome: document.querySelector('#resultado').textContent,
  }));
  assert.deepEqual(screen, { terminal: '', tree: '', dump: '', link: true, outcome: 'Escreva ou abra um programa e clique em Executar.' });
  // A run stopped after one that wrote a dump offers no dump.
  await page.selectOption('#exemplos', 'fatorial.alg');
  await page.click('#executar');
  await page.keyboard.type('5\n');
  await lastRun(page);
  await page.click('#executar');
  await page.click('#parar');
  assert.equal(await page.isHidden('#dump-baixar'), true, 'no dump offered after Parar');
  assert.equal(await page.textContent('#dump-texto'), 'Esta execução não escreveu o PROG.DMP.');
});

test('two browser tabs keep their own programs', async () => {
  const a = await openPage();
  const b = await openPage();
  try {
    await setEditor(a, 'ALGORITMO A\nFIM_ALGORITMO.\n', 'a.alg');
    await setEditor(b, 'ALGORITMO B\nFIM_ALGORITMO.\n', 'b.alg');
    await a.reload();
    await a.waitForFunction(() => window.algPage && window.algPage.ready);
    assert.equal(await a.evaluate(() => window.algPage.editorText()), 'ALGORITMO A\nFIM_ALGORITMO.\n');
    assert.equal(await a.inputValue('#nome'), 'a.alg');
  } finally {
    await a.close();
    await b.close();
  }
});

test('explanations fit the page: the unclosed comment, no terminal advice, the refused answer, grouped digits', async () => {
  await setEditor(page, 'ALGORITMO C\n{ sem fim\nESCREVA 1\nFIM_ALGORITMO.\n', 'c.alg');
  await page.click('#executar');
  await lastRun(page);
  const box = await page.textContent('#resultado');
  assert.match(box, /comentário que não foi fechado.*aberto na linha 2/);
  assert.match(box, /Significado: Um comentário aberto com \{ não foi fechado/);
  assert.deepEqual(await page.$$eval('.cm-linha-erro', (ls) => ls.map((l) => l.textContent)), ['{ sem fim']);
  // A report whose table row speaks of folders and commands gets the page's words.
  await page.selectOption('#exemplos', 'media.alg');
  if (await page.isVisible('#pergunta[open]')) await answer(page, 'Substituir');
  await page.click('#executar');
  await page.waitForFunction(() => window.algPage.terminalLine().text.startsWith('?'));
  assert.match(await page.textContent('#estado'), /“Erro\.” quer dizer que a resposta não era um número/);
  await page.keyboard.press('Control+D');
  await lastRun(page);
  const report = await page.textContent('#resultado');
  assert.match(report, /Erro de execução 100/);
  assert.doesNotMatch(report, /\bls\b|pasta|rodada/);
  // A long output: the bytes left out are counted with grouped digits.
  await setEditor(page, 'ALGORITMO MUITO\nDECLARE\nI NUMERICO\nFIM_DECLARE\nI <- 0\nENQUANTO I < 300000\nI <- I + 1\nESCREVA "linha comprida de saída número ", I\nFIM_ENQUANTO\nFIM_ALGORITMO.\n', 'muito.alg');
  await page.click('#executar');
  await lastRun(page);
  assert.match(await page.textContent('#resultado'), /\d{1,3}(\.\d{3})+ bytes não foram mostrados/);
});

test('the editor indents blocks and takes the indentation back at SENAO, FIM_SE and FIM_ALGORITMO', async () => {
  await setEditor(page, '', 'recuo.alg');
  await page.click('.cm-content');
  for (const line of ['ALGORITMO R', 'DECLARE', 'X NUMERICO', 'FIM_DECLARE', 'SE X > 1 ENTAO', 'ENQUANTO X > 1', 'X <- X - 1',
    'FIM_ENQUANTO', 'SENAO', 'ESCREVA X', 'FIM_SE', 'FIM_ALGORITMO.']) {
    await page.keyboard.type(line);
    await page.keyboard.press('Enter');
  }
  assert.equal(await page.evaluate(() => window.algPage.editorText()),
    'ALGORITMO R\nDECLARE\nX NUMERICO\nFIM_DECLARE\nSE X > 1 ENTAO\n  ENQUANTO X > 1\n    X <- X - 1\n  FIM_ENQUANTO\nSENAO\n  ESCREVA X\nFIM_SE\nFIM_ALGORITMO.\n');
});

test('Formatar lays a messy program out as alg formata does, by the button and by Shift+Alt+F; a rejected one stays', async () => {
  const messy = 'algoritmo Notas\n{ as duas notas }\ndeclare\nn1,n2 numerico\nfim_declare\nleia n1,n2\n'
    + 'se n1>n2 entao escreva "maior: ",n1 { o primeiro }\nsenao\n      escreva n2-1\nfim_se\nfim_algoritmo.\n';
  const tidy = 'ALGORITMO Notas\n{ as duas notas }\nDECLARE\nn1, n2 NUMERICO\nFIM_DECLARE\nLEIA n1, n2\n'
    + 'SE n1 > n2 ENTAO\n  ESCREVA "maior: ", n1 { o primeiro }\nSENAO\n  ESCREVA n2 - 1\nFIM_SE\nFIM_ALGORITMO.\n';
  // The same formatter as the terminal's alg formata, when it is built.
  const alg = path.join(root, 'build', 'release', 'alg');
  if (fs.existsSync(alg)) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'alg-web-'));
    try {
      fs.writeFileSync(path.join(dir, 'notas.alg'), messy);
      const r = spawnSync(alg, ['formata', 'notas.alg'], { cwd: dir, input: '' });
      assert.equal(r.status, 0, String(r.stderr));
      assert.equal(fs.readFileSync(path.join(dir, 'notas.alg'), 'utf8'), tidy);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
  await page.selectOption('#dialeto', 'algexec');
  const formatted = async (action) => {
    const before = await page.evaluate(() => window.algPage.formatted || 0);
    await action();
    await page.waitForFunction((n) => (window.algPage.formatted || 0) > n, before);
    return page.evaluate(() => window.algPage.editorText());
  };
  await setEditor(page, messy, 'notas.alg');
  assert.equal(await formatted(() => page.click('#formatar')), tidy);
  assert.match(await page.textContent('#aviso-arquivo'), /Programa formatado/);
  await setEditor(page, messy, 'notas.alg');
  await page.click('.cm-content');
  assert.equal(await formatted(() => page.keyboard.press('Shift+Alt+F')), tidy);
  // Once more: nothing changes.
  assert.equal(await formatted(() => page.click('#formatar')), tidy);
  assert.match(await page.textContent('#aviso-arquivo'), /já estava formatado/);
  // A rejected program is left as it is, and its error is marked.
  const wrong = 'algoritmo e\ndeclare\nx numerico\nfim_declare\nse x>1 entao escreva y\nfim_se\nfim_algoritmo.\n';
  await setEditor(page, wrong, 'errado.alg');
  assert.equal(await formatted(() => page.click('#formatar')), wrong);
  assert.match(await page.textContent('#aviso-arquivo'), /erro na leitura/);
  await page.waitForSelector('.cm-lintRange-error');
});

test('a program shared by a link opens with its dialect, asking before it replaces unsaved work', async () => {
  const text = 'ALGORITMO LINK\n{ ação }\nESCREVA "do link"\nFIM_ALGORITMO.\n';
  await setEditor(page, text, 'link.alg');
  await page.selectOption('#dialeto', 'algexec-lite');
  await page.click('#compartilhar');
  const link = await page.inputValue('#link-compartilhar');
  await answer(page, 'Fechar');
  await page.selectOption('#dialeto', 'algexec');
  assert.ok(link.startsWith(base + '#programa='), link);
  assert.ok(!link.includes('LINK'), 'the program is compressed, not plain');
  const p = await openPage();
  try {
    await setEditor(p, 'ALGORITMO MEU\nFIM_ALGORITMO.\n', 'meu.alg');
    await p.click('.cm-content');
    await p.keyboard.type('{ meu }');
    await p.goto(link);
    await p.waitForFunction(() => window.algPage && window.algPage.ready);
    await answer(p, 'Abrir numa nova aba');
    assert.equal(await p.evaluate(() => window.algPage.editorText()), text);
    assert.equal(await p.inputValue('#dialeto'), 'algexec-lite');
    assert.deepEqual((await p.evaluate(() => window.algPage.tabNames())).slice(-2), ['meu.alg', 'link.alg']);
    assert.equal(await p.evaluate(() => location.hash), '', 'the program leaves the address');
  } finally {
    await p.close();
  }
});

test('the size of the letters and the dark theme are remembered', async () => {
  const p = await openPage();
  try {
    await p.selectOption('#fonte', '22');
    await p.check('#escuro');
    await p.reload();
    await p.waitForFunction(() => window.algPage && window.algPage.ready);
    assert.equal(await p.inputValue('#fonte'), '22');
    assert.equal(await p.isChecked('#escuro'), true);
    assert.equal(await p.evaluate(() => getComputedStyle(document.querySelector('.cm-scroller')).fontSize), '22px');
    assert.equal(await p.evaluate(() => document.body.classList.contains('escuro')), true);
    await p.selectOption('#fonte', '15');
    await p.uncheck('#escuro');
  } finally {
    await p.close();
  }
});

test('accessibility check (axe-core): no serious or critical violation at both sizes, light and dark, after a run', async () => {
  const report = [];
  for (const [label, width, height] of SIZES.slice(0, 2)) {
    const p = await pageAt(width, height);
    try {
      for (const dark of [false, true]) {
        if (dark) await p.check('#escuro');
        await setEditor(p, 'ALGORITMO ERRO\nDECLARE\nX NUMERICO\nFIM_DECLARE\nESCREVA Y\nFIM_ALGORITMO.\n', 'erro.alg');
        await p.click('#executar');
        await lastRun(p);
        const result = await new AxeBuilder({ page: p }).analyze();
        const bad = result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
        report.push(`${label}${dark ? ', escuro' : ''}: ${result.passes.length} regras cumpridas, ` +
          `${result.violations.length} violações (${result.violations.map((v) => `${v.id}/${v.impact}`).join(', ') || 'nenhuma'})`);
        assert.deepEqual(bad.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(' | ')}`), [], label);
      }
      // With an exercise and its verification on screen, then with a question open.
      const check = async (what) => {
        const result = await new AxeBuilder({ page: p }).analyze();
        const bad = result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
        report.push(`${label}, escuro, ${what}: ${result.passes.length} regras cumpridas, ` +
          `${result.violations.length} violações (${result.violations.map((v) => `${v.id}/${v.impact}`).join(', ') || 'nenhuma'})`);
        assert.deepEqual(bad.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(' | ')}`), [], `${label}, ${what}`);
      };
      await p.selectOption('#exercicios', 'media-de-duas-notas.md');
      await p.click('#verificar');
      await p.waitForFunction(() => /casos\)?$/.test(document.querySelector('#verificacao p')?.textContent ?? ''), null, { timeout: 30000 });
      await check('exercício verificado');
      await p.click('.cm-content');
      await p.keyboard.type('{ mudado }');
      await p.selectOption('#exemplos', 'media.alg');
      await p.waitForSelector('#pergunta[open]');
      await check('pergunta aberta');
    } finally {
      await p.context().close();
    }
  }
  fs.writeFileSync(path.join(dist, 'axe.txt'), report.join('\n') + '\n');
});

test('delivery: compressed files, one download each on a first visit, a policy the page passes with, updates offered', async () => {
  // A copy of the page on a server of its own, so that its files can be changed.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'alg-page-'));
  fs.cpSync(dist, dir, { recursive: true });
  const own = await serve(dir);
  const url = `http://127.0.0.1:${own.address().port}/`;
  const c = await browser.newContext({ viewport: { width: 1280, height: 800 } });  // the page's own policy holds
  try {
    const p = await c.newPage();
    const violations = [];
    p.on('console', (m) => { if (/Content Security Policy/i.test(m.text())) violations.push(m.text()); });
    await p.goto(url);
    const until = async (f, what) => {
      for (let i = 0; i < 300; i++) {
        if (await p.evaluate(f)) return;
        await p.waitForTimeout(100);
      }
      assert.fail(what);
    };
    await until(() => window.algPage && window.algPage.ready, 'the page got ready');
    await p.evaluate(() => navigator.serviceWorker.ready);
    await until(() => navigator.serviceWorker.controller !== null, 'the page is kept for offline use');
    // Run an example under the policy, with a question on screen too.
    await p.selectOption('#exemplos', 'media.alg');
    await p.click('#executar');
    await p.keyboard.type('7\n5\n');
    await until(() => window.algPage.last && window.algPage.last.status === 0, 'the example ran');
    assert.match(await p.evaluate(() => window.algPage.terminalText()), /Média: 6/);
    const policy = await p.getAttribute('meta[http-equiv="Content-Security-Policy"]', 'content');
    assert.match(policy, /script-src 'self' 'wasm-unsafe-eval'/);
    assert.doesNotMatch(policy, /'unsafe-eval'|script-src[^;]*'unsafe-inline'/);
    assert.deepEqual(violations, [], 'no policy violation');

    const answers = own.log.filter((l) => l.status === 200);
    const byPath = {};
    for (const l of answers) byPath[l.path] = (byPath[l.path] || 0) + 1;
    assert.deepEqual(Object.entries(byPath).filter(([, n]) => n > 1), [], 'each file downloaded once');
    for (const l of answers) if (!/\.png$/.test(l.path)) assert.equal(l.encoding, 'br', `${l.path} sent compressed`);
    const sent = answers.reduce((n, l) => n + l.bytes, 0);
    const whole = fs.readdirSync(dist).filter((f) => !/\.(br|gz|png|txt)$/.test(f)).reduce((n, f) => n + fs.statSync(path.join(dist, f)).size, 0);
    assert.ok(sent < whole / 2.5, `${sent} bytes sent for ${whole} bytes of files`);

    // A new version on the server: the open page offers it, and takes it on request.
    fs.writeFileSync(path.join(dir, 'index.html'), fs.readFileSync(path.join(dir, 'index.html'), 'utf8').replace('<h1>algexec no navegador</h1>', '<h1>algexec no navegador (nova)</h1>'));
    for (const ext of ['.br', '.gz']) fs.rmSync(path.join(dir, 'index.html' + ext));
    fs.writeFileSync(path.join(dir, 'sw.js'), fs.readFileSync(path.join(dir, 'sw.js'), 'utf8').replace(/algexec-[0-9a-f]+/, 'algexec-0000000000'));
    for (const ext of ['.br', '.gz']) fs.rmSync(path.join(dir, 'sw.js' + ext));
    await p.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await until(() => !document.querySelector('#atualizar').hidden, 'the new version is offered');
    assert.equal(await p.textContent('h1'), 'algexec no navegador', 'the page in use stays as it was');
    await Promise.all([p.waitForNavigation(), p.click('#recarregar')]);
    await until(() => document.querySelector('h1') && /nova/.test(document.querySelector('h1').textContent), 'the new version is shown');
  } finally {
    await c.close();
    own.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('errors are marked while typing, with the diagnosis as a tooltip, and nothing is run', async () => {
  await setEditor(page, 'ALGORITMO MARCA\nDECLARE\nX NUMERICO\nFIM_DECLARE\nESCREVA "x"\nX <- 1\n', 'marca.alg');
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('ESCREVA Y\nFIM_ALGORITMO.');
  await page.waitForSelector('.cm-lintRange-error', { timeout: 5000 });
  assert.deepEqual(await page.$$eval('.cm-lintRange-error', (ms) => ms.map((m) => m.textContent)), ['Y']);
  await page.hover('.cm-lintRange-error');
  await page.waitForSelector('.cm-tooltip-lint');
  assert.match(await page.textContent('.cm-tooltip-lint'), /Y não foi declarado/);
  assert.equal(await page.evaluate(() => window.algPage.terminalText().trim()), '', 'the check shows nothing in the terminal');
  // Corrected, the mark goes; an accepted program that loops for ever is read, not run.
  await page.evaluate(() => {
    const v = window.algPage.editor;
    v.dispatch({ changes: { from: 0, to: v.state.doc.length,
      insert: 'ALGORITMO MARCA\nDECLARE\nX NUMERICO\nFIM_DECLARE\nX <- 1\nENQUANTO X > 0\nX <- X + 1\nFIM_ENQUANTO\nFIM_ALGORITMO.\n' } });
  });
  await page.waitForFunction(() => document.querySelectorAll('.cm-lintRange-error').length === 0, null, { timeout: 5000 });
  assert.equal(await page.isDisabled('#parar'), true, 'no run was started');
});

test('exercises check themselves: every case run in the worker, the failures with their difference in the checker\'s words', async () => {
  const media = (cmp) => `ALGORITMO MEDIA\nDECLARE\nA, B, M NUMERICO\nFIM_DECLARE\nESCREVA "Primeira nota:"\nLEIA A\nESCREVA "Segunda nota:"\nLEIA B\nM <- (A + B) / 2\nESCREVA "Media: ", M\nSE M ${cmp} 7 ENTAO\n  ESCREVA "Aprovado"\nSENAO\n  ESCREVA "Reprovado"\nFIM_SE\nFIM_ALGORITMO.\n`;
  const maior = 'ALGORITMO MAIOR\nDECLARE\nA, B, C NUMERICO\nFIM_DECLARE\nLEIA A\nLEIA B\nLEIA C\nSE A > B ENTAO\n  ESCREVA "Maior: ", A\nSENAO\n  ESCREVA "Maior: ", B\nFIM_SE\nFIM_ALGORITMO.\n';
  const exercises = await page.$$eval('#exercicios option', (os) => os.map((o) => [o.value, o.textContent]).filter(([v]) => v));
  assert.deepEqual(exercises.map(([, t]) => t).sort(), ['Média de duas notas', 'O maior de três números']);
  const cases = [
    ['media-de-duas-notas.md', media('>='), 'programa.alg: ok (3 de 3 casos)', [['n1', 'ok'], ['n2', 'ok'], ['n3', 'ok']]],
    ['media-de-duas-notas.md', media('>'), 'programa.alg: falhou em 1 de 3 casos', [['n1', 'ok'], ['n2', 'ok'],
      ['n3', 'saída diferente', 'linha 4:\n  esperado: "Aprovado"\n  obtido:   "Reprovado"\nCom média exatamente 7 o aluno é aprovado: confira o SE (>= e não >).']]],
    ['media-de-duas-notas.md', 'ALGORITMO X\nESCREVA Y\nFIM_ALGORITMO.\n', 'programa.alg: falhou em 3 de 3 casos',
      [['n1', 'rejeitado', /Identificador desconhecido/], ['n2', 'rejeitado'], ['n3', 'rejeitado']]],
    ['maior-de-tres.md', maior, 'programa.alg: falhou em 2 de 4 casos', [['n1', 'ok'], ['n2', 'saída diferente', 'linha 1:\n  esperado: "«?»«?»«?»Maior: -1"\n  obtido:   "«?»«?»«?»Maior: -2"'],
      ['n3', 'ok'], ['n4', 'saída diferente', 'Caso oculto: a entrada e a saída esperada não são mostradas.']]],
  ];
  for (const [file, source, summary, want] of cases) {
    await page.selectOption('#exercicios', file);
    await setEditor(page, source, 'programa.alg');
    await page.click('#verificar');
    await page.waitForFunction(() => /casos\)?$/.test(document.querySelector('#verificacao p')?.textContent ?? ''), null, { timeout: 30000 });
    assert.equal(await page.textContent('#verificacao p'), summary);
    const got = await page.evaluate(() => window.algPage.verified);
    assert.equal(got.length, want.length);
    want.forEach(([name, label, detail], i) => {
      assert.equal(got[i].name, name);
      assert.equal(got[i].label, label, `${file} ${name}: ${got[i].detail}`);
      if (typeof detail === 'string') assert.equal(got[i].detail, detail);
      else if (detail) assert.match(got[i].detail, detail);
    });
  }
  await page.click('#fechar-exercicio');
});

async function setEditor(p, text, name) {
  await p.evaluate(([t, n]) => window.algPage.setProgram(t, n), [text, name]);
}
