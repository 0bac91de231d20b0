// The extension's client without VS Code: a stand-in for the `vscode` module records what the
// client asks of it. Without `alg` on the PATH the client only warns (once) and starts no
// server; with one, it starts `alg lsp` through the language client, and when that server
// fails to start or closes, it warns once and does not restart it; the debugger's adapter is
// `alg dap`.
// Usage: node test/client.test.js
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const Module = require('module');

let failures = 0;
const check = (ok, text) => {
  if (!ok) {
    failures++;
    console.log(`FAIL: ${text}`);
  }
};

// The stand-ins: `vscode` and the language client, each recording its calls.
let messages, started, factory, clientOptions, clientServer, startResult;
class DebugAdapterExecutable {
  constructor(command, args) {
    this.command = command;
    this.args = args;
  }
}
const vscode = {
  workspace: { getConfiguration: () => ({ get: () => undefined }) },
  window: {
    showInformationMessage: (t) => messages.push(t),
    showErrorMessage: (t) => messages.push(t),
  },
  debug: { registerDebugAdapterDescriptorFactory: (type, f) => { factory = { type, f }; return { dispose() {} }; } },
  DebugAdapterExecutable,
};
const languageClient = {
  CloseAction: { DoNotRestart: 1, Restart: 2 },
  ErrorAction: { Continue: 1, Shutdown: 2 },
  LanguageClient: class {
    constructor(id, name, server, options) {
      clientServer = server;
      clientOptions = options;
    }
    start() {
      started++;
      return startResult();
    }
    stop() {}
  },
};
const load = Module._load;
Module._load = function (request, parent, isMain) {
  if (request === 'vscode') return vscode;
  if (request === 'vscode-languageclient/node') return languageClient;
  return load.call(this, request, parent, isMain);
};
const extension = require('../extension.js');

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'algexec-client-'));
const bin = path.join(tmp, 'bin');
fs.mkdirSync(bin);
fs.writeFileSync(path.join(tmp, 'alg'), '');  // not executable: never taken
const alg = path.join(bin, 'alg');
fs.writeFileSync(alg, '#!/bin/sh\nexit 2\n', { mode: 0o755 });

async function activate(searchPath, result) {
  messages = [];
  started = 0;
  factory = undefined;
  clientServer = undefined;
  startResult = result || (() => Promise.resolve());
  process.env.PATH = searchPath;
  const context = { subscriptions: [] };
  await extension.activate(context);
  return context;
}

(async () => {
  // findProgram: the first executable file of that name in the PATH, or the path itself.
  check(extension.findProgram('alg', [tmp, bin].join(path.delimiter)) === alg, 'findProgram skips a file that is not executable');
  check(extension.findProgram('alg', tmp) === null, 'findProgram takes a file that is not executable');
  check(extension.findProgram(alg, '') === alg, 'findProgram does not take a full path');
  check(extension.findProgram('alg', '') === null, 'findProgram finds alg in an empty PATH');

  // No alg: a warning, no server; the debugger's factory answers nothing.
  await activate(tmp);
  check(started === 0, 'a server was started without alg');
  check(messages.length === 1 && /não foi encontrado/.test(messages[0]), `without alg: ${JSON.stringify(messages)}`);
  check(factory && factory.type === 'alg', 'no debug adapter factory for alg');
  check(factory.f.createDebugAdapterDescriptor() === undefined, 'a debug adapter without alg');

  // alg found: `alg lsp` is the server, `alg dap` the debugger.
  await activate(bin);
  check(started === 1 && clientServer.command === alg && clientServer.args.join(' ') === 'lsp',
    `the server is not alg lsp: ${JSON.stringify(clientServer)}`);
  check(messages.length === 0, `with alg, messages: ${JSON.stringify(messages)}`);
  const languages = clientOptions.documentSelector.map((s) => s.language).sort().join(' ');
  check(languages === 'alg alg-reduzido', `the server serves ${languages}`);
  const adapter = factory.f.createDebugAdapterDescriptor();
  check(adapter instanceof DebugAdapterExecutable && adapter.command === alg && adapter.args.join(' ') === 'dap',
    `the debug adapter is not alg dap: ${JSON.stringify(adapter)}`);

  // The server closes (an alg without lsp): one warning, and no restart however often.
  const closed = [clientOptions.errorHandler.closed(), clientOptions.errorHandler.closed()];
  check(closed.every((c) => c.action === languageClient.CloseAction.DoNotRestart), 'a closed server is restarted');
  check(messages.length === 1 && /alg lsp/.test(messages[0]), `after the server closed: ${JSON.stringify(messages)}`);

  // The start itself fails: the activation still ends well, with the one warning.
  const context = await activate(bin, () => Promise.reject(new Error('spawn failed')));
  check(messages.length === 1 && context.subscriptions.length === 1, `a failed start: ${JSON.stringify(messages)}`);

  fs.rmSync(tmp, { recursive: true, force: true });
  if (failures) {
    console.log(`${failures} failure(s)`);
    process.exit(1);
  }
  console.log('the client starts alg lsp and alg dap when alg is found, and only warns without it');
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
