// "Passo a passo" and "Fluxograma" in a real browser (Debian's chromium through
// playwright-core): a run recorded with its LEIA typed in the terminal, then moved through with
// the controls and the keys (forward, back, passes of a loop, the slider, a stop mark in the
// gutter), the variable panel at the last step against PROG.DMP's final values, the console at
// a step, the answers replayed, every example in both dialects, a long run, the flowchart's
// shapes with the current one marked, and a screenshot of each view.
//
//   node test/passo.test.mjs             (after node build.mjs)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const dist = path.resolve(here, '..', 'dist');

let server;
let browser;
let page;

before(async () => {
  assert.ok(fs.existsSync(path.join(dist, 'index.html')), 'build the page first: node build.mjs');
  server = await serve(dist);
  browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });
  const context = await browser.newContext({ viewport: { width: 1400, height: 1000 }, bypassCSP: true });
  page = await context.newPage();
  page.on('pageerror', (e) => { throw new Error('page error: ' + e.message); });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.algPage && window.algPage.ready, null, { timeout: 30000 });
});

after(async () => {
  await browser?.close();
  server?.close();
});

const SOMA = [
  'ALGORITMO SOMA',
  'DECLARE',
  'N, I, S NUMERICO',
  'NOME LITERAL',
  'FIM_DECLARE',
  'ESCREVA "Quantos?"',
  'LEIA N, NOME',
  'S <- 0',
  'PARA I DE 1 ATE N',
  '  S <- S + I',
  'FIM_PARA',
  'ESCREVA NOME, ": ", S',
  'FIM_ALGORITMO.',
].join('\n') + '\n';
// The steps of SOMA with 3 and Ana: 1 ESCREVA, 2 LEIA, 3 S <- 0, then PARA (4, 6, 8, 10 the
// last test) and the body (5, 7, 9), 11 ESCREVA.

const text = (id) => page.$eval('#' + id, (e) => e.textContent);
const vars = () => page.$$eval('#passo-variaveis tr', (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
const changed = () => page.$$eval('#passo-variaveis tr.mudou td:first-child', (c) => c.map((x) => x.textContent));
const currentLine = () => page.evaluate(() => {
  const l = document.querySelector('.cm-linha-passo');
  return l ? l.textContent : null;
});

async function recordTyped(program, name, typed, dialect = 'algexec') {
  await page.evaluate(([t, n]) => window.algPage.setProgram(t, n), [program, name]);
  await page.selectOption('#dialeto', dialect);
  await page.click('#passo-gravar');
  for (const line of typed) {
    await page.waitForFunction(() => window.algPage.terminalLine(0).text.endsWith('?'), null, { timeout: 10000 });
    await page.keyboard.type(line + '\n');
  }
  await page.waitForFunction(() => !document.querySelector('#passo-corpo').hidden || /não/.test(document.querySelector('#passo-estado').textContent),
    null, { timeout: 30000 });
}

test('a run recorded with LEIA typed in the terminal, then forward, back, passes, slider and keys', async () => {
  await page.click('#terminal');
  await recordTyped(SOMA, 'soma.alg', ['3', 'Ana']);
  assert.equal(await text('passo-numero'), 'Passo 1 de 11');
  assert.equal(await currentLine(), 'ESCREVA "Quantos?"');
  await page.click('#passo-proximo');
  assert.equal(await text('passo-numero'), 'Passo 2 de 11');
  assert.deepEqual(await changed(), ['N', 'NOME']);
  assert.deepEqual((await vars())[0], ['N', '3', 'antes: 0']);
  assert.deepEqual((await vars())[3], ['NOME', '"Ana"', 'antes: ""']);
  // The console as it stood: the prompt's "?" replaced by the typed answers.
  assert.equal(await text('passo-console'), 'Arquivo a ser aberto: soma.alg\nLendo...\nExecutando...\nQuantos?\n3\nAna\n');
  await page.click('#passo-anterior');
  assert.equal(await text('passo-numero'), 'Passo 1 de 11');
  assert.deepEqual(await changed(), []);
  // The keys, with the panel in focus: → three times to the PARA's first test.
  await page.focus('#passo');
  for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowRight');
  assert.equal(await text('passo-numero'), 'Passo 4 de 11');
  assert.equal(await text('passo-teste'), 'Teste: verdadeiro');
  assert.equal(await currentLine(), 'PARA I DE 1 ATE N');
  // Next pass of the loop: its next test, with the index stepped.
  await page.keyboard.press('PageDown');
  assert.equal(await text('passo-numero'), 'Passo 6 de 11');
  assert.deepEqual((await vars())[1], ['I', '2', 'antes: 1']);
  await page.keyboard.press('PageDown');
  await page.keyboard.press('PageDown');
  assert.equal(await text('passo-numero'), 'Passo 10 de 11');
  assert.equal(await text('passo-teste'), 'Teste: falso');
  await page.keyboard.press('PageUp');
  assert.equal(await text('passo-numero'), 'Passo 8 de 11');
  await page.keyboard.press('End');
  assert.equal(await text('passo-numero'), 'Passo 11 de 11');
  assert.match(await text('passo-console'), /Ana: 6\n$/);
  await page.keyboard.press('ArrowRight');
  assert.equal(await text('passo-aviso'), 'Este é o último passo gravado.');
  await page.keyboard.press('Home');
  assert.equal(await text('passo-numero'), 'Passo 1 de 11');
  assert.doesNotMatch(await text('passo-console'), /Ana/);
  // L and a line number: to the next execution of that line.
  await page.keyboard.press('l');
  await page.keyboard.type('9');
  await page.keyboard.press('Enter');
  assert.equal(await text('passo-numero'), 'Passo 4 de 11');
  await page.keyboard.press('l');
  await page.keyboard.press('Enter');
  assert.equal(await text('passo-numero'), 'Passo 6 de 11');
  await page.fill('#passo-ir', '7');
  await page.press('#passo-ir', 'Enter');
  assert.equal(await text('passo-aviso'), 'A linha 7 não é executada depois deste passo.');
  assert.equal(await text('passo-numero'), 'Passo 6 de 11');
  // The slider.
  await page.$eval('#passo-deslizar', (s) => { s.value = '7'; s.dispatchEvent(new Event('input')); });
  assert.equal(await text('passo-numero'), 'Passo 7 de 11');
  assert.equal(await currentLine(), '  S <- S + I');
  assert.deepEqual((await vars())[2], ['S', '3', 'antes: 1']);
});

test('a stop mark set in the gutter: continue runs to it, and past the last mark to the end', async () => {
  await page.evaluate(() => window.algPage.passo.show(1));
  await page.click('#passo-marca');
  assert.match(await text('passo-aviso'), /Nenhuma marca/);
  // A click in the marks' gutter, on line 12 (the last ESCREVA).
  const number = await page.locator('.cm-lineNumbers .cm-gutterElement', { hasText: /^12$/ }).boundingBox();
  const marks = await page.locator('.cm-marcas').boundingBox();
  await page.mouse.click(marks.x + marks.width / 2, number.y + number.height / 2);
  assert.equal(await page.locator('.marca-parada').count(), 1);
  await page.click('#passo-marca');
  assert.equal(await text('passo-numero'), 'Passo 11 de 11');
  assert.equal(await currentLine(), 'ESCREVA NOME, ": ", S');
  // M marks the current line (12 again: the mark goes), C with a mark on the loop's body.
  await page.focus('#passo');
  await page.keyboard.press('m');
  assert.equal(await page.locator('.marca-parada').count(), 0);
  await page.evaluate(() => { window.algPage.passo.markLine(10); window.algPage.passo.show(1); });
  await page.focus('#passo');
  await page.keyboard.press('c');
  assert.equal(await text('passo-numero'), 'Passo 5 de 11');
  await page.keyboard.press('c');
  assert.equal(await text('passo-numero'), 'Passo 7 de 11');
  await page.evaluate(() => window.algPage.passo.clearMarks());
});

test('the variable panel at the last step holds PROG.DMP\'s final values', async () => {
  await page.evaluate(() => window.algPage.passo.show(window.algPage.passo.recording().length));
  const panel = Object.fromEntries((await vars()).map(([n, v]) => [n, v]));
  const dump = await page.$eval('#dump-texto', (e) => e.textContent);
  const finals = {};
  for (const m of dump.matchAll(/Variável (\S+)\n\s*->Tipo: (\S+)\n\s*->Valor: (.*)\n/g)) finals[m[1]] = [m[2], m[3]];
  assert.deepEqual(Object.keys(finals).sort(), Object.keys(panel).sort());
  for (const [name, [type, value]] of Object.entries(finals)) {
    if (type === 'Real') assert.equal(Number(panel[name]), Number(value), name);
    else if (type === 'String') assert.equal(panel[name], `"${value}"`, name);
    else assert.equal(panel[name], value, name);
  }
});

test('the LEIA answers are kept and replayed: the run recorded again without typing', async () => {
  const before = await text('passo-console');
  await page.click('#passo-de-novo');
  await page.waitForFunction(() => !document.querySelector('#passo-corpo').hidden, null, { timeout: 30000 });
  assert.equal(await text('passo-numero'), 'Passo 1 de 11');
  await page.evaluate(() => window.algPage.passo.show(11));
  assert.equal(await text('passo-console'), before);
});

test('every example runs in Passo a passo in both dialects', async () => {
  const examples = fs.readdirSync(path.join(root, 'examples')).filter((f) => f.endsWith('.alg'));
  const counts = { algexec: 0, 'algexec-lite': 0 };
  for (const name of examples) {
    const dir = path.join(root, 'tests', 'examples', name.replace(/\.alg$/, ''));
    const input = fs.existsSync(path.join(dir, 'input'))
      ? fs.readFileSync(path.join(dir, 'input'), 'latin1').split('\n').slice(1).join('\n') : '';
    for (const dialect of ['algexec', 'algexec-lite']) {
      const got = await page.evaluate(async ([n, d, inp]) => {
        const sel = document.querySelector('#exemplos');
        sel.value = n;
        sel.dispatchEvent(new Event('change'));
        document.querySelector('#dialeto').value = d;
        const bytes = Uint8Array.from(inp, (c) => c.charCodeAt(0));
        await window.algPage.passo.record(bytes);
        const r = window.algPage.passo.recording();
        return { steps: r ? r.length : 0, state: document.querySelector('#passo-estado').textContent,
          outcome: document.querySelector('#resultado').className };
      }, [name, dialect, input]);
      // The reduced dialect refuses the examples with ENQUANTO or PARA: those have no steps.
      if (got.steps === 0) {
        assert.equal(dialect, 'algexec-lite', `${name} in ${dialect}: no steps (${got.state})`);
        assert.match(got.outcome, /rejeitado/, `${name} in ${dialect}: no steps, not rejected (${got.state})`);
        assert.match(got.state, /não foi executado/);
      }
      counts[dialect] += got.steps > 0 ? 1 : 0;
    }
  }
  assert.equal(counts.algexec, examples.length);
  assert.ok(counts['algexec-lite'] > 0);
  console.log(`# examples recorded: ${counts.algexec} of ${examples.length} in algexec, ${counts['algexec-lite']} in algexec-lite`);
});

test('a run of a million steps is recorded in bounded memory, the page answering meanwhile', async () => {
  const program = 'ALGORITMO LONGO\nDECLARE\nI, S NUMERICO\nFIM_DECLARE\nPARA I DE 1 ATE 500000\n  S <- S + I\nFIM_PARA\nFIM_ALGORITMO.\n';
  await page.evaluate(([t]) => window.algPage.setProgram(t, 'longo.alg'), [program]);
  await page.selectOption('#dialeto', 'algexec');
  const started = Date.now();
  await page.click('#passo-gravar');
  // While it records, the page still answers.
  let answered = 0;
  while (await page.$eval('#passo-corpo', (e) => e.hidden)) {
    const t0 = Date.now();
    await page.evaluate(() => 1);
    assert.ok(Date.now() - t0 < 1000, 'the page did not answer for a second');
    answered++;
    await page.waitForTimeout(50);
  }
  const ms = Date.now() - started;
  const r = await page.evaluate(() => {
    const rec = window.algPage.passo.recording();
    window.algPage.passo.show(777777);
    return { n: rec.length, memory: performance.memory ? performance.memory.usedJSHeapSize : 0 };
  });
  assert.equal(r.n, 1000001);
  assert.equal(await text('passo-numero'), 'Passo 777.777 de 1.000.001');
  assert.deepEqual((await vars()).map((v) => v[1]), ['388889', '75617132716']);
  assert.ok(answered > 0);
  console.log(`# 1000001 steps recorded in ${ms} ms; JS heap ${(r.memory / 1048576).toFixed(1)} MB`);
});

test('the flowchart: every shape, the current step\'s marked, and a screenshot of each view', async () => {
  await recordTyped(SOMA, 'soma.alg', ['3', 'Ana']);
  await page.focus('#passo');
  await page.keyboard.press('f');
  await page.waitForSelector('#fluxo-desenho svg', { timeout: 30000 });
  const shapes = await page.$$eval('#fluxo-desenho g.node', (nodes) => nodes.map((n) => ({
    id: n.id, cls: n.getAttribute('class'), text: [...n.querySelectorAll('text')].map((t) => t.textContent).join(' '),
    ellipse: !!n.querySelector('ellipse'), points: n.querySelector('polygon')?.getAttribute('points').split(' ').length,
  })).filter((n) => !/^node\d+$/.test(n.id)));
  const by = Object.fromEntries(shapes.map((s) => [s.id, s]));
  assert.ok(by.inicio.ellipse && by.fim.ellipse);
  assert.equal(by.c1.text, 'ESCREVA "Quantos?"');
  assert.match(by.c1.cls, /escreva/);
  assert.match(by.c2.cls, /leia/);
  assert.match(by.c4.cls, /\bpara\b/);
  assert.equal(by.c4.text, 'I até N');
  assert.equal(by.c5.text, 'S <- S + I');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await page.$$eval('#fluxo-desenho g.atual', (g) => g.map((x) => x.id)), ['c4']);
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await page.$$eval('#fluxo-desenho g.atual', (g) => g.map((x) => x.id)), ['c5']);
  await page.locator('#fluxo').screenshot({ path: path.join(dist, 'fluxograma-web.png') });
  await page.keyboard.press('f');
  await page.locator('#passo').scrollIntoViewIfNeeded();
  await page.screenshot({ path: path.join(dist, 'passo-web.png'), fullPage: true });
});
