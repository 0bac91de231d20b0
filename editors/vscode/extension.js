// The client of the algorithms' extension: the colours come from the grammars of syntaxes/;
// when the program `alg` is found (the setting algexec.caminhoDoAlg, a name looked for in the
// PATH or a full path), `alg lsp` checks the open algorithm and `alg dap` runs it under the
// debugger. Without `alg`, or with an `alg` that has no `lsp`, the extension keeps the colours
// and says once why the rest is off.
'use strict';
const fs = require('fs');
const path = require('path');
const vscode = require('vscode');

let client;

// The full path of PROGRAM: itself when it names a folder, else the first executable file of
// that name in a folder of PATH; null when there is none.
function findProgram(program, searchPath) {
  const executable = (file) => {
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return fs.statSync(file).isFile();
    } catch {
      return false;
    }
  };
  if (program.includes('/') || program.includes(path.sep)) return executable(program) ? program : null;
  for (const folder of (searchPath || '').split(path.delimiter)) {
    if (!folder) continue;
    const file = path.join(folder, program);
    if (executable(file)) return file;
  }
  return null;
}

function algProgram() {
  const setting = vscode.workspace.getConfiguration('algexec').get('caminhoDoAlg') || 'alg';
  return findProgram(setting, process.env.PATH);
}

let warned = false;
function warnOnce(text) {
  if (warned) return;
  warned = true;
  vscode.window.showInformationMessage(text);
}

async function startServer(alg, context) {
  // Loaded only here: the colours need nothing of it.
  const { LanguageClient, CloseAction, ErrorAction } = require('vscode-languageclient/node');
  let failed = false;
  const giveUp = () => {
    if (!failed) {
      failed = true;
      warnOnce(`O ${alg} não respondeu como servidor (alg lsp): as cores continuam, a verificação fica desligada.`);
    }
  };
  client = new LanguageClient(
    'algexec',
    'Algoritmos (alg lsp)',
    { command: alg, args: ['lsp'] },
    {
      documentSelector: [
        { scheme: 'file', language: 'alg' },
        { scheme: 'file', language: 'alg-reduzido' },
      ],
      errorHandler: {
        error: () => ({ action: ErrorAction.Shutdown }),
        closed: () => {
          giveUp();
          return { action: CloseAction.DoNotRestart };
        },
      },
    });
  try {
    await client.start();
    context.subscriptions.push(client);
  } catch {
    giveUp();
    client = undefined;
  }
}

function activate(context) {
  warned = false;
  const alg = algProgram();
  context.subscriptions.push(
    vscode.debug.registerDebugAdapterDescriptorFactory('alg', {
      createDebugAdapterDescriptor() {
        const found = algProgram();
        if (!found) {
          vscode.window.showErrorMessage('Para depurar é preciso o programa alg (não foi encontrado no PATH).');
          return undefined;
        }
        return new vscode.DebugAdapterExecutable(found, ['dap']);
      },
    }));
  if (!alg) {
    warnOnce('O programa alg não foi encontrado no PATH: as cores funcionam, a verificação e a depuração ficam desligadas.');
    return;
  }
  return startServer(alg, context);
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate, findProgram };
