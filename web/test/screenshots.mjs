// The pictures of the page in docs/: each view at the size a learner would see it.
//   node test/screenshots.mjs        (after node build.mjs)
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const docs = path.resolve(here, '..', '..', 'docs');
const server = await serve(path.resolve(here, '..', 'dist'));
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });

async function open(width, height) {
  const c = await browser.newContext({ viewport: { width, height }, bypassCSP: true });
  const p = await c.newPage();
  await p.goto(base);
  await p.waitForFunction(() => window.algPage && window.algPage.ready);
  return p;
}
const ended = (p) => p.waitForFunction(() => document.querySelector('#parar').disabled);
const shot = (p, name) => p.screenshot({ path: path.join(docs, name) });
const wrong = 'ALGORITMO MEDIA\nDECLARE\nNOTA1, NOTA2 NUMERICO\nFIM_DECLARE\nESCREVA "Primeira nota:"\nLEIA NOTA1\nESCREVA "Média: ", (NOTA1 + NOTA2) / 2, TOTAL\nFIM_ALGORITMO.\n';

try {
  let p = await open(1280, 800);
  await p.selectOption('#exemplos', 'media.alg');
  await p.click('#executar');
  await p.keyboard.type('6.5\n8\n');
  await ended(p);
  await shot(p, 'pagina-web.png');

  await p.click('#nova-aba');
  await p.click('.cm-content');
  await p.keyboard.type('ALGORITMO NOTAS\nDECLARE\nN NUMERICO\nFIM_DECLARE\nLEIA N\nSE N >= 7 ENTAO\nESCREVA "Aprovado"\nSENAO\nESCREVA Situacao\nFIM_SE\nFIM_ALGORITMO.');
  await p.waitForSelector('.cm-lintRange-error', { timeout: 5000 });
  await p.hover('.cm-lintRange-error');
  await p.waitForSelector('.cm-tooltip-lint');
  await shot(p, 'pagina-erro-ao-digitar.png');

  await p.selectOption('#exercicios', 'media-de-duas-notas.md');
  await p.evaluate(() => window.algPage.setProgram('ALGORITMO MEDIA\nDECLARE\nA, B, M NUMERICO\nFIM_DECLARE\nESCREVA "Primeira nota:"\nLEIA A\nESCREVA "Segunda nota:"\nLEIA B\nM <- (A + B) / 2\nESCREVA "Media: ", M\nSE M > 7 ENTAO\n  ESCREVA "Aprovado"\nSENAO\n  ESCREVA "Reprovado"\nFIM_SE\nFIM_ALGORITMO.\n', 'media.alg'));
  await p.click('#verificar');
  await p.waitForFunction(() => /casos$/.test(document.querySelector('#verificacao p')?.textContent ?? ''), null, { timeout: 30000 });
  await p.$eval('#verificacao', (e) => e.scrollIntoView());
  await shot(p, 'pagina-exercicio.png');
  await p.click('#fechar-exercicio');

  await p.click('#compartilhar');
  await p.waitForSelector('#link-compartilhar');
  await shot(p, 'pagina-compartilhar.png');
  await p.context().close();

  p = await open(390, 844);
  await p.evaluate((t) => window.algPage.setProgram(t, 'media.alg'), wrong);
  await p.click('#executar');
  await ended(p);
  await p.waitForTimeout(300);
  await shot(p, 'pagina-celular.png');
  await p.selectOption('#fonte', '18');
  await p.check('#escuro');
  await p.evaluate(() => window.scrollTo(0, 0));
  await shot(p, 'pagina-celular-escuro.png');
  await p.context().close();
} finally {
  await browser.close();
  server.close();
}
