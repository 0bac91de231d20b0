// The page's knowledge of the language is the interpreter's (no browser needed): the data the
// page is built with is generated/language.json as alg_langgen wrote it, a recorded step keeps
// its kind as the interpreter's code (a kind the table does not have keeps its name and never
// becomes another), and the flowchart draws every kind of the table.
//
//   node test/language.test.mjs          (after node build.mjs)
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import * as esbuild from 'esbuild';
import { readLanguage } from '../build.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const tmp = path.join(here, 'tmp');
let lang;
let page;
// A kind the command table does not have (checked below, so that a new kind of that name
// cannot make these cases test a known kind instead).
const kUnknownStep = 'comando_novo';
const kUnknownWord = 'COMANDO_NOVO';

before(async () => {
  lang = readLanguage();
  fs.mkdirSync(tmp, { recursive: true });
  const entry = path.join(tmp, 'language-entry.js');
  fs.writeFileSync(entry, [
    "export * as data from '../../gen/language.js';",
    "export { KINDS, Recording } from '../../src/recording.js';",
    "export { dotSource } from '../../src/fluxograma.js';",
  ].join('\n'));
  const out = path.join(tmp, 'language-bundle.mjs');
  await esbuild.build({ entryPoints: [entry], bundle: true, format: 'esm', platform: 'neutral', outfile: out,
    logLevel: 'warning', mainFields: ['module', 'main'] });
  globalThis.self = globalThis;  // the flowchart's module registers itself on the worker's global
  page = await import(pathToFileURL(out).href);
});

test('the page carries the words and the commands of language.json', () => {
  assert.deepEqual(page.data.KEYWORDS, lang.reservedWords);
  assert.deepEqual(page.data.LITE_FREE_WORDS, lang.liteFreeWords);
  assert.deepEqual(page.data.COMMANDS, lang.commands);
  assert.ok(lang.commands.length >= 8 && lang.reservedWords.includes('INTERROMPA'));
});

test('a step keeps its kind as the interpreter code of its command', () => {
  for (const c of lang.commands) assert.equal(page.KINDS[c.code], c.step);
  assert.equal(page.KINDS.filter(Boolean).length, lang.commands.length);
  const rec = new page.Recording([{ nome: 'X', tipo: 'numerico', valor: '0' }], null);
  for (const c of lang.commands) rec.add({ evento: 'passo', linha: c.code, comando: c.step });
  assert.ok(!lang.commands.some((c) => c.step === kUnknownStep || c.word === kUnknownWord));
  rec.add({ evento: 'passo', linha: 99, comando: kUnknownStep, texto: kUnknownWord });
  const again = page.Recording.from(rec.export().data);
  for (const r of [rec, again]) {
    lang.commands.forEach((c, i) => assert.equal(r.step(i + 1).comando, c.step));
    const unknown = r.step(lang.commands.length + 1);
    assert.equal(unknown.comando, kUnknownStep, 'a kind unknown to the page keeps its name');
    assert.equal(unknown.texto, kUnknownWord);
    assert.equal(r.kind[lang.commands.length], 0);
  }
});

test('the flowchart draws every kind of the table, one it does not know as a plain box', () => {
  let id = 0;
  const comandos = lang.commands.map((c) => ({
    id: ++id, linha: id, comando: c.step, texto: c.word || 'X <- 1', condicao: 'X > 0',
    indice: 'I', de: '1', ate: '2', corpo: [], entao: [], senao: [],
  }));
  assert.ok(!lang.commands.some((c) => c.step === kUnknownStep));
  comandos.push({ id: ++id, linha: id, comando: kUnknownStep, texto: kUnknownWord });
  const dot = page.dotSource({ comandos });
  for (const c of comandos.slice(0, -1)) {
    const node = new RegExp(`^  c${c.id} \\[id="c${c.id}", class="([a-z_]+)"`, 'm').exec(dot);
    assert.ok(node, `the command of kind ${c.comando} is drawn`);
  }
  assert.match(dot, new RegExp(`c${id} \\[id="c${id}", class="outro", shape=box, label="${kUnknownWord}"`));
});
