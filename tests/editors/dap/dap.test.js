// `alg dap` under a real client of the debug protocol (@vscode/debugadapter-testsupport):
// launch, breakpoints (plain and conditional), the stops and their lines, the variables with
// their values, next, continue, stepBack, reverseContinue, an answer typed for a LEIA and the
// end of the run with its exit status.
//
// Usage: node dap.test.js ALG   (ALG: the built alg, with algexec and algexec-lite beside it)
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const alg = path.resolve(process.argv[2]);
// The launch configuration is the one the extension contributes: its type and attributes.
const extension = JSON.parse(fs.readFileSync(path.join(__dirname, '../../../editors/vscode/package.json'), 'utf8'));
const debuggerEntry = extension.contributes.debuggers[0];
const launchAttributes = debuggerEntry.configurationAttributes.launch.properties;
assert.deepStrictEqual(Object.keys(launchAttributes), ['programa', 'dialeto']);
assert.deepStrictEqual(launchAttributes.dialeto.enum, ['completo', 'reduzido']);
assert.strictEqual(debuggerEntry.initialConfigurations[0].programa, '${file}');
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'alg-dap-'));

function write(name, lines) {
  const file = path.join(folder, name);
  fs.writeFileSync(file, lines.join('\n') + '\n');
  return file;
}

// Line numbers are the array's index + 1.
const conta = write('conta.alg', [
  'ALGORITMO CONTA',                 // 1
  'DECLARE',                         // 2
  'N, I, S NUMERICO',                // 3
  'NOME LITERAL',                    // 4
  'OK LOGICO',                       // 5
  'FIM_DECLARE',                     // 6
  'LEIA N',                          // 7
  'NOME <- "ANA"',                   // 8
  'S <- 0',                          // 9
  'PARA I DE 1 ATE N',               // 10
  '  S <- S + I / 3',                // 11
  'FIM_PARA',                        // 12
  'OK <- S > 2',                     // 13
  'ESCREVA "Soma: ", S',             // 14
  'FIM_ALGORITMO.',                  // 15
]);

const divide = write('divide.alg', [
  'ALGORITMO DIVIDE',                // 1
  'DECLARE',                         // 2
  'A, B NUMERICO',                   // 3
  'FIM_DECLARE',                     // 4
  'A <- 1',                          // 5
  'ESCREVA "antes"',                 // 6
  'A <- A / B',                      // 7
  'FIM_ALGORITMO.',                  // 8
]);

const rejeitado = write('rejeitado.alg', [
  'ALGORITMO REJEITADO',             // 1
  'DECLARE',                         // 2
  'N NUMERICO',                      // 3
  'FIM_DECLARE',                     // 4
  'N <- ',                           // 5
  'FIM_ALGORITMO.',                  // 6
]);

// In the reduced dialect PARA is a name like any other.
const reduzido = write('reduzido.alg', [
  'ALGORITMO REDUZIDO { dialeto: reduzido }', // 1
  'DECLARE',                         // 2
  'PARA NUMERICO',                   // 3
  'FIM_DECLARE',                     // 4
  'PARA <- 2',                       // 5
  'REPITA',                          // 6
  '  PARA <- PARA * PARA',           // 7
  'ATE_QUE PARA > 100',              // 8
  'FIM_ALGORITMO.',                  // 9
]);

function client() {
  const dc = new DebugClient(alg, 'dap', debuggerEntry.type, { cwd: folder });
  // Waits end on the events; the time limit only ends a run that hangs.
  dc.defaultTimeout = 60000;
  dc.outputs = '';
  dc.on('output', (e) => { if (e.body.category === 'stdout') dc.outputs += e.body.output; });
  return dc;
}

// Sends a request and waits for the stop that it causes; returns the stop's body.
async function stopAfter(dc, request) {
  const [stopped] = await Promise.all([dc.waitForEvent('stopped'), request()]);
  return stopped.body;
}

async function where(dc) {
  const st = await dc.stackTraceRequest({ threadId: 1 });
  assert.strictEqual(st.body.stackFrames.length, 1);
  return st.body.stackFrames[0];
}

async function variables(dc) {
  const frame = await where(dc);
  const scopes = await dc.scopesRequest({ frameId: frame.id });
  const vars = await dc.variablesRequest({ variablesReference: scopes.body.scopes[0].variablesReference });
  const out = { line: frame.line };
  for (const v of vars.body.variables) out[v.name] = v.value;
  return out;
}

async function expectStop(dc, request, reason, expected) {
  const body = await stopAfter(dc, request);
  assert.strictEqual(body.reason, reason, `stop reason for ${JSON.stringify(expected)}`);
  assert.deepStrictEqual(await variables(dc), expected);
}

async function session(dc, program, dialect) {
  await dc.start();
  const [init] = await Promise.all([
    dc.initializeRequest({ adapterID: 'alg', linesStartAt1: true, columnsStartAt1: true }),
    dc.waitForEvent('initialized'),
  ]);
  assert.strictEqual(init.body.supportsStepBack, true);
  assert.strictEqual(init.body.supportsConditionalBreakpoints, true);
  await dc.launchRequest(dialect === undefined ? { programa: program } : { programa: program, dialeto: dialect });
}

async function contaRun() {
  const dc = client();
  await session(dc, conta, 'completo');
  const set = await dc.setBreakpointsRequest({
    source: { path: conta },
    breakpoints: [
      { line: 8 },
      { line: 11, condition: 'S > 2' },
      { line: 13, condition: 'NOME = "ANA"' },
      { line: 14, condition: 'NOME = "BIA"' },
      { line: 9, condition: 'S >> 2' },
    ],
  });
  assert.deepStrictEqual(set.body.breakpoints.map((b) => b.verified), [true, true, true, true, false]);

  // The run waits at LEIA N until a line is typed in the debug console.
  await dc.configurationDoneRequest();
  const start = { N: '0', I: '0', S: '0', NOME: '""', OK: 'FALSE' };
  await expectStop(dc, () => dc.evaluateRequest({ expression: '5', context: 'repl' }), 'breakpoint',
                   { ...start, line: 8, N: '5', NOME: '"ANA"' });
  await expectStop(dc, () => dc.nextRequest({ threadId: 1 }), 'step',
                   { ...start, line: 9, N: '5', NOME: '"ANA"' });
  const at = { N: '5', NOME: '"ANA"', OK: 'FALSE' };
  // S > 2 holds first after the fourth pass: S is 1/3 + 2/3 + 1 + 4/3, with seven decimals.
  await expectStop(dc, () => dc.continueRequest({ threadId: 1 }), 'breakpoint',
                   { ...at, line: 11, I: '4', S: '3.3333333' });
  const hover = await dc.evaluateRequest({ expression: 'S', context: 'hover' });
  assert.strictEqual(hover.body.result, '3.3333333');
  // A watched condition, in the breakpoints' form, compared as the language compares.
  const watches = [['S > 3.3', 'TRUE'], ['S >= 4', 'FALSE'], ['I <= N', 'TRUE'], ['NOME = "ANA"', 'TRUE'],
                   ['NOME < "ANA"', 'FALSE'], ['NOME > "AN"', 'TRUE'], ['NOME < "ana"', 'TRUE'],
                   ['OK = FALSE', 'TRUE'], ['OK <> TRUE', 'TRUE'], ['OK < TRUE', 'FALSE']];
  for (const [expression, result] of watches) {
    const w = await dc.evaluateRequest({ expression, context: 'watch' });
    assert.strictEqual(w.body.result, result, expression);
  }
  await assert.rejects(dc.evaluateRequest({ expression: 'Z > 1', context: 'watch' }));
  // Back: the PARA of the fourth pass, then the third pass's sum.
  await expectStop(dc, () => dc.stepBackRequest({ threadId: 1 }), 'step', { ...at, line: 10, I: '4', S: '2' });
  await expectStop(dc, () => dc.stepBackRequest({ threadId: 1 }), 'step', { ...at, line: 11, I: '3', S: '2' });
  // Back to the last breakpoint whose condition held: line 8 (line 11 did not hold before).
  await expectStop(dc, () => dc.reverseContinueRequest({ threadId: 1 }), 'breakpoint',
                   { ...start, line: 8, N: '5', NOME: '"ANA"' });
  // Forward again through the recorded steps, then the live run.
  await expectStop(dc, () => dc.continueRequest({ threadId: 1 }), 'breakpoint',
                   { ...at, line: 11, I: '4', S: '3.3333333' });
  await expectStop(dc, () => dc.continueRequest({ threadId: 1 }), 'breakpoint', { ...at, line: 11, I: '5', S: '5' });
  await expectStop(dc, () => dc.continueRequest({ threadId: 1 }), 'breakpoint',
                   { ...at, line: 13, I: '6', S: '5', OK: 'TRUE' });
  // The line 14's condition never holds: the run ends.
  await expectEnd(dc, () => dc.continueRequest({ threadId: 1 }), 0, '5\nSoma: 5\n');
}

// Sends a request after which the run ends: the exit status and everything the console showed.
async function expectEnd(dc, request, status, output) {
  const [exited] = await Promise.all([dc.waitForEvent('exited'), dc.waitForEvent('terminated'), request()]);
  assert.strictEqual(exited.body.exitCode, status);
  assert.strictEqual(dc.outputs, output);
  await dc.stop();
}

async function divideRun() {
  // No breakpoint: the run goes to its run-time error, whose number is the exit status.
  const dc = client();
  await session(dc, divide, 'completo');
  await dc.setBreakpointsRequest({ source: { path: divide }, breakpoints: [] });
  await expectEnd(dc, () => dc.configurationDoneRequest(), 200, 'antes\nRuntime error 200 at 0x00000000\n');
}

async function rejeitadoRun() {
  // A program that the reading refuses: its report in the console, and the run ends.
  const dc = client();
  await session(dc, rejeitado, 'completo');
  await expectEnd(dc, () => dc.configurationDoneRequest(), 0, 'Erro na linha 5: erro de sintaxe.\n');
}

async function reduzidoRun(dialect) {
  // The reduced dialect (named in the configuration, or by the first line's comment without
  // it): a step at a time from a breakpoint inside the REPITA.
  const dc = client();
  await session(dc, reduzido, dialect);
  await dc.setBreakpointsRequest({ source: { path: reduzido }, breakpoints: [{ line: 7, condition: 'PARA > 10' }] });
  // PARA: 2, 4, 16, 256.
  await expectStop(dc, () => dc.configurationDoneRequest(), 'breakpoint', { line: 7, PARA: '16' });
  await expectStop(dc, () => dc.nextRequest({ threadId: 1 }), 'step', { line: 8, PARA: '16' });
  await expectStop(dc, () => dc.stepBackRequest({ threadId: 1 }), 'step', { line: 7, PARA: '16' });
  await expectStop(dc, () => dc.stepBackRequest({ threadId: 1 }), 'step', { line: 8, PARA: '4' });
  await expectStop(dc, () => dc.continueRequest({ threadId: 1 }), 'breakpoint', { line: 7, PARA: '16' });
  await expectStop(dc, () => dc.continueRequest({ threadId: 1 }), 'breakpoint', { line: 7, PARA: '256' });
  await expectEnd(dc, () => dc.continueRequest({ threadId: 1 }), 0, '');
}

(async () => {
  try {
    const runs = [[contaRun], [divideRun], [rejeitadoRun], [reduzidoRun, 'reduzido'], [reduzidoRun, undefined]];
    for (const [run, argument] of runs) {
      await run(argument);
      console.log(`ok ${run.name} ${argument || ''}`);
    }
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
