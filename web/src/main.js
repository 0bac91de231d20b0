// The page: the editor, the terminal, the run in a worker, the outcome, PROG.DMP, the
// examples, the programs kept in the browser and the files.
import { Compartment, EditorState, StateEffect, StateField } from '@codemirror/state';
import { EditorView, Decoration, keymap, lineNumbers, highlightActiveLine, drawSelection } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { syntaxHighlighting, defaultHighlightStyle } from '@codemirror/language';
import { Terminal } from '@xterm/xterm';
import '@xterm/xterm/css/xterm.css';
import { EXAMPLES, KEYWORDS, LITE_FREE_WORDS, MESSAGES } from '../gen/data.js';
import { decode, encode } from './cp850.js';
import { algLanguage } from './mode.js';
import { explain } from './outcome.js';
import { parseDump } from './dump.js';
import { initPasso } from './passo.js';

const $ = (id) => document.getElementById(id);
const STORE_KEY = 'algexec.programas';
const CURRENT_KEY = 'algexec.atual';
const RECORD_LIMIT = 8 << 20;  // the bytes of one run's output kept for the outcome and the tests
const SHOW_BACKLOG = 1 << 18;  // output waiting for the terminal beyond this is left out

// ---- Modules, loaded once: after this no request leaves the page ----

const modules = {};
async function loadModules() {
  const workerCode = await (await fetch('worker.js')).text();
  await Promise.all(['algexec', 'algexec-lite'].map(async (name) => {
    const [loader, wasm] = await Promise.all([
      fetch(name + '.js').then((r) => r.text()),
      fetch(name + '.wasm').then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)),
    ]);
    const url = URL.createObjectURL(new Blob([loader, '\n', workerCode], { type: 'text/javascript' }));
    modules[name] = { url, wasm };
  }));
}

// ---- Editor ----

const setError = StateEffect.define();
const errorLine = StateField.define({
  create: () => Decoration.none,
  update(deco, tr) {
    deco = deco.map(tr.changes);
    for (const e of tr.effects) {
      if (e.is(setError)) {
        deco = e.value == null ? Decoration.none
          : Decoration.set([Decoration.line({ class: 'cm-linha-erro' }).range(e.value)]);
      }
    }
    return tr.docChanged ? Decoration.none : deco;
  },
  provide: (f) => EditorView.decorations.from(f),
});

// The reserved words shown are those of the chosen program.
const language = new Compartment();
const reservedOf = (dialect) => (dialect === 'algexec-lite'
  ? KEYWORDS.filter((w) => !LITE_FREE_WORDS.includes(w)) : KEYWORDS);

let saveTimer = 0;
const editor = new EditorView({
  parent: $('editor'),
  state: EditorState.create({
    doc: '',
    extensions: [
      lineNumbers(), history(), drawSelection(), highlightActiveLine(),
      keymap.of([...defaultKeymap, ...historyKeymap, indentWithTab]),
      language.of(algLanguage(reservedOf('algexec'))), syntaxHighlighting(defaultHighlightStyle), errorLine,
      EditorView.updateListener.of((u) => {
        if (!u.docChanged) return;
        clearTimeout(saveTimer);
        saveTimer = setTimeout(saveCurrent, 400);
      }),
    ],
  }),
});

function setProgram(text, name) {
  editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: text } });
  $('nome').value = name;
  saveCurrent();
}

function markError(line) {
  if (line == null) {
    editor.dispatch({ effects: setError.of(null) });
    return;
  }
  const doc = editor.state.doc;
  const n = Math.min(Math.max(line, 1), doc.lines);
  const pos = doc.line(n).from;
  editor.dispatch({ effects: [setError.of(pos), EditorView.scrollIntoView(pos, { y: 'center' })] });
}

function programName() {
  let name = $('nome').value.trim() || 'programa';
  if (!/\.alg$/i.test(name)) name += '.alg';
  return name.replace(/[\/\\]/g, '_');
}

// ---- Terminal ----

const term = new Terminal({
  convertEol: true, scrollback: 5000, cursorBlink: true, fontSize: 15, rows: 18,
  fontFamily: 'DejaVu Sans Mono, Consolas, monospace',
  theme: { background: '#1e1e1e' },
});
term.open($('terminal'));

let showQueue = [];
let showQueued = 0;
let showBusy = false;
function show(text) {
  showQueue.push(text);
  showQueued += text.length;
  while (showQueued > SHOW_BACKLOG && showQueue.length > 1) showQueued -= showQueue.shift().length;
  pump();
}
function pump() {
  if (showBusy || showQueue.length === 0) return;
  showBusy = true;
  const text = showQueue.join('');
  showQueue = [];
  showQueued = 0;
  term.write(text, () => {
    showBusy = false;
    pump();
  });
}

// ---- One run ----

let run = null;

function setRunning(on) {
  $('executar').disabled = on;
  $('parar').disabled = !on;
  document.body.classList.toggle('executando', on);
}

// Starts a program: files go into the module's folder, `answers` are lines typed for the
// user (the file name), `input` (for the tests) holds every line the program will read.
// `steps` runs it in step mode, recorded in the worker: its 'gravando' and 'gravacao'
// messages go to `onEvents` (Passo a passo).
function startRun({ dialect, files, answers = [], input = null, steps = null, onEvents = null }) {
  stopRun(false);
  const mod = modules[dialect];
  const worker = new Worker(mod.url);
  const r = {
    worker, dialect, answers: [...answers], input, line: '', waiting: false, typed: [],
    out: [], outBytes: 0, omitted: 0, started: performance.now(), firstRead: null, onEvents,
  };
  r.done = new Promise((resolve) => { r.resolve = resolve; });
  run = r;
  term.reset();
  showQueue = [];
  showQueued = 0;
  markError(null);
  $('resultado').className = 'resultado';
  $('resultado').textContent = 'Executando…';
  $('dump-texto').textContent = '';
  $('dump-arvore').replaceChildren();
  setRunning(true);
  worker.onmessage = (ev) => onWorker(r, ev.data);
  worker.onerror = (ev) => end(r, { crash: ev.message || 'erro no worker' });
  worker.postMessage({ type: 'start', wasm: mod.wasm, files, steps });
  term.focus();
  return r.done;
}

function onWorker(r, msg) {
  if (r !== run) return;
  if (msg.type === 'out') {
    if (msg.omitted > 0) r.omitted += msg.omitted;
    // The outcome needs the beginning (the reading phase) and the end (a run-time report):
    // past the limit the middle is dropped.
    r.out.push(msg.bytes);
    r.outBytes += msg.bytes.length;
    while (r.outBytes > RECORD_LIMIT && r.out.length > 2) r.outBytes -= r.out.splice(1, 1)[0].length;
    show(decode(msg.bytes));
  } else if (msg.type === 'read') {
    if (r.firstRead == null) r.firstRead = performance.now() - r.started;
    r.waiting = true;
    if (r.answers.length > 0) {
      typeLine(r, r.answers.shift());
    } else if (r.typed.length > 0) {
      typeLine(r, r.typed.shift());
    } else if (r.input) {
      const nl = r.input.indexOf(10);
      const bytes = nl < 0 ? r.input : r.input.subarray(0, nl + 1);
      r.input = nl < 0 ? new Uint8Array(0) : r.input.subarray(nl + 1);
      show(decode(bytes.filter((b) => b !== 10 && b !== 13)) + '\n');
      send(r, bytes);
    } else if (r.line) {
      show(r.line);  // typed before the prompt came
    }
  } else if (msg.type === 'gravando' || msg.type === 'gravacao') {
    if (r.onEvents) r.onEvents(msg);
  } else if (msg.type === 'exit') {
    end(r, { status: msg.status, dump: msg.dump });
  } else if (msg.type === 'crash') {
    end(r, { crash: msg.message });
  }
}

function send(r, bytes) {
  r.waiting = false;
  r.worker.postMessage({ type: 'line', bytes });
}

// A line typed on the user's behalf, echoed as a terminal would.
function typeLine(r, text) {
  show(text + '\n');
  const bytes = encode(text + '\n');
  send(r, bytes);
}

term.onData((data) => {
  const r = run;
  if (!r) return;
  for (let i = 0; i < data.length; i++) {
    const c = data[i];
    if (c === '\r' || c === '\n') {
      if (c === '\n' && i > 0 && data[i - 1] === '\r') continue;
      const line = r.line;
      r.line = '';
      // Typed ahead, a line waits for its read (the file name is answered first) and is
      // shown when the program takes it, after its prompt.
      if (r.waiting) {
        show('\n');
        send(r, encode(line + '\n'));
      } else {
        r.typed.push(line);
      }
    } else if (c === '\x7f' || c === '\b') {
      if (r.line.length > 0) {
        r.line = r.line.slice(0, -1);
        if (r.waiting) show('\b \b');
      }
    } else if (c === '\x04') {
      // Ctrl+D on an empty line ends the input, as on a terminal
      if (r.line === '' && r.waiting) send(r, new Uint8Array(0));
    } else if (c === '\x1b') {
      // an escape sequence (arrow keys and the like) is not part of the line
      const m = /^\x1b(\[[0-9;]*[A-Za-z~]|O.)?/.exec(data.slice(i));
      i += m[0].length - 1;
    } else if (c >= ' ' && r.line.length < 4096) {
      r.line += c;
      if (r.waiting) show(c);
    }
  }
});

function end(r, result) {
  if (r !== run) return;
  run = null;
  r.worker.terminate();
  setRunning(false);
  const stdout = new Uint8Array(r.outBytes);
  let at = 0;
  for (const b of r.out) {
    stdout.set(b, at);
    at += b.length;
  }
  const outcome = explain({ ...result, text: decode(stdout), dialect: r.dialect, messages: MESSAGES });
  const box = $('resultado');
  box.className = 'resultado ' + outcome.kind;
  box.replaceChildren();
  const title = document.createElement('strong');
  title.textContent = outcome.title;
  box.append(title);
  for (const [label, text] of outcome.details) {
    if (!text) continue;
    const p = document.createElement('p');
    const b = document.createElement('b');
    b.textContent = label + ': ';
    p.append(b, text);
    box.append(p);
  }
  if (r.omitted > 0) {
    const p = document.createElement('p');
    p.textContent = `A saída foi longa demais para o terminal: ${r.omitted} bytes não foram mostrados.`;
    box.append(p);
  }
  markError(outcome.line);
  showDump(result.dump);
  const record = {
    status: result.status ?? null, crash: result.crash ?? null, stdout, dump: result.dump ?? null,
    firstRead: r.firstRead, elapsed: performance.now() - r.started, line: outcome.line,
  };
  window.algPage.last = record;
  r.resolve(record);
}

function stopRun(report = true) {
  const r = run;
  if (!r) return;
  run = null;
  r.worker.terminate();
  setRunning(false);
  if (report) {
    show('\n');
    $('resultado').className = 'resultado parado';
    $('resultado').textContent = 'Execução interrompida pelo botão Parar. O PROG.DMP não foi escrito.';
  }
  r.resolve({ status: null, stopped: true, stdout: null, dump: null });
}

// ---- PROG.DMP ----

const DUMP_TEXT_SHOWN = 1 << 20;  // the text pane shows the first megabyte of a larger dump
const CHILDREN_SHOWN = 2000;      // the tree shows this many children of one node, then a note

function showDump(dump) {
  const text = $('dump-texto');
  const tree = $('dump-arvore');
  const link = $('dump-baixar');
  if (link.href) URL.revokeObjectURL(link.href);
  if (!dump) {
    text.textContent = 'Esta execução não escreveu o PROG.DMP.';
    tree.replaceChildren();
    link.hidden = true;
    link.removeAttribute('href');
    return;
  }
  link.href = URL.createObjectURL(new Blob([dump], { type: 'application/octet-stream' }));
  link.hidden = false;
  const content = decode(dump);
  const shown = content.length > DUMP_TEXT_SHOWN
    ? content.slice(0, DUMP_TEXT_SHOWN) + `\n… (${dump.length} bytes ao todo; baixe o arquivo para ver o resto)`
    : content;
  text.textContent = shown.replace(/\r\n/g, '\n');
  tree.replaceChildren(...parseDump(content).map(renderNode));
}

// Nodes are drawn when they are opened, so that a dump of millions of lines stays light.
function renderNode(node) {
  if (node.children.length === 0) {
    const div = document.createElement('div');
    div.className = node.text.startsWith('->Valor:') ? 'folha valor' : 'folha';
    div.textContent = node.text;
    return div;
  }
  const d = document.createElement('details');
  const s = document.createElement('summary');
  // The kind and the final value of a node are said on its own line too.
  const tipo = node.children.find((c) => c.text.startsWith('->Tipo: '));
  const valor = node.children.find((c) => c.text.startsWith('->Valor: '));
  s.textContent = node.text;
  if (tipo && !node.text.startsWith('->')) {
    const k = document.createElement('span');
    k.className = 'tipo';
    k.textContent = ' (' + tipo.text.slice(8) + ')';
    s.append(k);
  }
  if (valor) {
    const v = document.createElement('span');
    v.className = 'valor';
    v.textContent = ' = ' + valor.text.slice(9);
    s.append(v);
  }
  d.append(s);
  let drawn = false;
  const draw = () => {
    if (drawn) return;
    drawn = true;
    d.append(...node.children.slice(0, CHILDREN_SHOWN).map(renderNode));
    if (node.children.length > CHILDREN_SHOWN) {
      const more = document.createElement('div');
      more.className = 'folha';
      more.textContent = `… e mais ${node.children.length - CHILDREN_SHOWN} (veja o texto completo no arquivo)`;
      d.append(more);
    }
  };
  d.addEventListener('toggle', () => { if (d.open) draw(); });
  if (node.depth < 2) {
    d.open = true;
    draw();
  }
  return d;
}

// ---- Programs: examples, local storage, files ----

function stored() {
  try {
    return JSON.parse(localStorage.getItem(STORE_KEY) || '{}');
  } catch {
    return {};
  }
}

function saveCurrent() {
  try {
    localStorage.setItem(CURRENT_KEY, JSON.stringify({ name: $('nome').value, text: editor.state.doc.toString() }));
  } catch { /* storage full or refused: the program stays in the editor */ }
}

function fillStored() {
  const sel = $('guardados');
  const names = Object.keys(stored()).sort();
  sel.replaceChildren(new Option(names.length ? 'Meus programas…' : 'Nenhum programa guardado', ''),
    ...names.map((n) => new Option(n, n)));
}

function fillExamples() {
  const sel = $('exemplos');
  sel.replaceChildren(new Option('Exemplos…', ''), ...EXAMPLES.map((e) => new Option(e.name, e.name)));
}

function base64Bytes(b64) {
  const s = atob(b64);
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
  return out;
}

$('exemplos').addEventListener('change', (ev) => {
  const ex = EXAMPLES.find((e) => e.name === ev.target.value);
  if (ex) setProgram(decode(base64Bytes(ex.bytes)), ex.name);
  ev.target.value = '';
});

$('guardar').addEventListener('click', () => {
  const all = stored();
  all[programName()] = editor.state.doc.toString();
  localStorage.setItem(STORE_KEY, JSON.stringify(all));
  fillStored();
  $('guardados').value = programName();
});

$('guardados').addEventListener('change', (ev) => {
  const name = ev.target.value;
  const all = stored();
  if (name && name in all) setProgram(all[name], name);
});

$('apagar').addEventListener('click', () => {
  const name = $('guardados').value;
  if (!name) return;
  const all = stored();
  delete all[name];
  localStorage.setItem(STORE_KEY, JSON.stringify(all));
  fillStored();
});

$('abrir').addEventListener('click', () => $('arquivo').click());
$('arquivo').addEventListener('change', async (ev) => {
  const file = ev.target.files[0];
  if (!file) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  setProgram(decode(bytes), file.name);
  ev.target.value = '';
});

$('salvar').addEventListener('click', () => {
  const blob = new Blob([encode(editor.state.doc.toString())], { type: 'application/octet-stream' });
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = programName();
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
});

$('executar').addEventListener('click', () => {
  const name = programName();
  startRun({
    dialect: $('dialeto').value,
    files: [{ name, bytes: encode(editor.state.doc.toString()) }],
    answers: [name],
  });
});
$('parar').addEventListener('click', () => stopRun(true));
$('dialeto').addEventListener('change', () => {
  editor.dispatch({ effects: language.reconfigure(algLanguage(reservedOf($('dialeto').value))) });
});

// ---- Passo a passo and the flowchart (web/src/passo.js) ----

const passo = initPasso({ editor, startRun, programName, encode, decode });

// ---- Start ----

window.algPage = {
  // For the browser tests: a run with prepared files and typed input (bytes).
  runCase: (dialect, files, input) => startRun({ dialect, files, input }),
  setProgram: (text, name) => setProgram(text, name),
  editorText: () => editor.state.doc.toString(),
  // The terminal line `offset` lines from the cursor's, and the cursor's column.
  terminalLine(offset = 0) {
    const b = term.buffer.active;
    const line = b.getLine(b.baseY + b.cursorY + offset);
    return { text: line ? line.translateToString(true) : '', cursorX: b.cursorX };
  },
  terminalText() {
    const b = term.buffer.active;
    const rows = [];
    for (let i = 0; i < b.length; i++) rows.push(b.getLine(i).translateToString(true));
    return rows.join('\n');
  },
  terminalRows: () => term.buffer.active.length,
  // A run's record as the tests compare it: the output's bytes and the dump's SHA-256.
  async digest(r) {
    let dump = null;
    if (r.dump) {
      const h = new Uint8Array(await crypto.subtle.digest('SHA-256', r.dump));
      dump = Array.from(h, (b) => b.toString(16).padStart(2, '0')).join('');
    }
    return { status: r.status, crash: r.crash, stdout: r.stdout ? [...r.stdout] : null, dump, line: r.line };
  },
  last: null,
  ready: false,
  passo,
};

fillExamples();
fillStored();
try {
  const cur = JSON.parse(localStorage.getItem(CURRENT_KEY) || 'null');
  if (cur && typeof cur.text === 'string') {
    editor.dispatch({ changes: { from: 0, to: 0, insert: cur.text } });
    $('nome').value = cur.name || 'programa.alg';
  } else if (EXAMPLES.length > 0) {
    const first = EXAMPLES.find((e) => e.name === 'media.alg') || EXAMPLES[0];
    setProgram(decode(base64Bytes(first.bytes)), first.name);
  }
} catch { /* a damaged saved state: start empty */ }

const loadStart = performance.now();
loadModules().then(() => {
  $('executar').disabled = false;
  $('estado').textContent = '';
  window.algPage.ready = true;
  window.algPage.loadMs = performance.now() - loadStart;
}, (e) => {
  $('estado').textContent = 'Não foi possível carregar os interpretadores: ' + e.message;
});

if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}
