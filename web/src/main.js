// The page: programs in tabs, the editor, the terminal, the run in a worker, the outcome,
// PROG.DMP, the examples, the programs kept in the browser, files and shared links.
import { Compartment, EditorState, StateEffect, StateField } from '@codemirror/state';
import {
  EditorView, Decoration, MatchDecorator, ViewPlugin, keymap, lineNumbers, highlightActiveLine, drawSelection,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { syntaxHighlighting, defaultHighlightStyle, HighlightStyle, indentOnInput } from '@codemirror/language';
import {
  autocompletion, acceptCompletion, closeCompletion, moveCompletionSelection, startCompletion,
} from '@codemirror/autocomplete';
import { tags } from '@lezer/highlight';
import { lintGutter, setDiagnostics } from '@codemirror/lint';
import { Terminal } from '@xterm/xterm';
import { FitAddon } from '@xterm/addon-fit';
import '@xterm/xterm/css/xterm.css';
import { EXAMPLES, EXERCISES, MESSAGES } from '../gen/data.js';
import { KEYWORDS, LITE_FREE_WORDS } from '../gen/language.js';
import { marked } from 'marked';
import { judge, parseExercise, programOutput } from './exercises.js';
import { decode, decodeFile, encode, inCp850, plainText } from './cp850.js';
import { algLanguage } from './mode.js';
import { algIndentation } from './indent.js';
import { explain } from './outcome.js';
import { parseDump } from './dump.js';
import { pageMessages } from './advice.js';
import { addView, initViews, showView } from './views.js';
import { initPasso } from './passo.js';
import { packProgram, unpackProgram } from './share.js';

const $ = (id) => document.getElementById(id);
const WORKSPACE_KEY = 'algexec.abas';
const OLD_CURRENT_KEY = 'algexec.atual';
const STORE_KEY = 'algexec.programas';
const PREFS_KEY = 'algexec.preferencias';
const RECORD_LIMIT = 8 << 20;  // the bytes of one run's output kept for the outcome and the tests
const SHOW_BACKLOG = 1 << 18;  // output waiting for the terminal beyond this is left out
const READER_LINES = 40;       // lines of output kept in the screen reader's log
const NAME_LIMIT = 120;        // characters of a program's name
const MESSAGES_SHOWN = pageMessages(MESSAGES);
const number = (n) => n.toLocaleString('pt-BR');

// The built files may carry a version in their names: the page lists them in a meta element.
const FILES = (() => {
  try {
    return JSON.parse(document.querySelector('meta[name="arquivos"]')?.content || '{}');
  } catch {
    return {};
  }
})();
export const fileUrl = (name) => FILES[name] || name;

// ---- Modules, loaded once: after this no request leaves the page ----

const modules = {};
async function loadModules() {
  const workerCode = await (await fetch(fileUrl('worker.js'))).text();
  await Promise.all(['algexec', 'algexec-lite'].map(async (name) => {
    const [loader, wasm] = await Promise.all([
      fetch(fileUrl(name + '.js')).then((r) => r.text()),
      fetch(fileUrl(name + '.wasm')).then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)),
    ]);
    const url = URL.createObjectURL(new Blob([loader, '\n', workerCode], { type: 'text/javascript' }));
    modules[name] = { url, wasm };
  }));
}

// ---- A question in a dialog: resolves to the value of the button chosen, or null ----

// The answer of the question on screen, while it waits for one.
let answerAsked = null;

// The browser tells of a close (Esc) in a later frame: a close told while the dialog is open
// is late news of a question already answered, and the one on screen still waits.
$('pergunta').addEventListener('close', () => {
  if (!$('pergunta').open) answerAsked?.(null);
});

function ask(text, choices) {
  const dialog = $('pergunta');
  // A question dismissed with Esc whose close has not been told yet gets its answer now.
  answerAsked?.(null);
  $('pergunta-texto').textContent = text;
  const row = $('pergunta-botoes');
  row.replaceChildren();
  return new Promise((resolve) => {
    const done = (value) => {
      if (answerAsked !== done) return;
      answerAsked = null;
      if (dialog.open) dialog.close();
      resolve(value);
    };
    for (const c of choices) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = c.label;
      b.dataset.valor = c.value ?? '';
      b.addEventListener('click', () => done(c.value));
      row.append(b);
    }
    answerAsked = done;
    dialog.showModal();
    row.firstChild.focus();
  });
}
const CANCEL = { label: 'Cancelar', value: null };

// ---- Preferences: the size of the letters and the theme, kept in the browser ----

const prefs = (() => {
  try {
    return { fonte: 15, escuro: false, ...JSON.parse(localStorage.getItem(PREFS_KEY) || '{}') };
  } catch {
    return { fonte: 15, escuro: false };
  }
})();
function savePrefs() {
  try {
    localStorage.setItem(PREFS_KEY, JSON.stringify(prefs));
  } catch { /* storage refused: the choice lasts until the page is closed */ }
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

// Characters that code page 850 lacks are marked: the interpreter would read them as '?'.
const outside850 = new MatchDecorator({
  regexp: /[^\x00-\x7f]/gu,
  decorate: (add, from, to, match) => {
    if (!inCp850(match[0])) {
      add(from, to, Decoration.mark({
        class: 'cm-fora-850',
        attributes: { title: `O caractere “${match[0]}” não existe no código 850: o interpretador o lerá como “?”.` },
      }));
    }
  },
});
const outside850Marks = ViewPlugin.define((view) => ({
  decorations: outside850.createDeco(view),
  update(u) { this.decorations = outside850.updateDeco(u, this.decorations); },
}), { decorations: (v) => v.decorations });

// Pasted text: typographic quotes, dashes and spaces become the plain characters.
const plainPaste = EditorState.transactionFilter.of((tr) => {
  if (!tr.docChanged || !(tr.isUserEvent('input.paste') || tr.isUserEvent('input.drop'))) return tr;
  let changed = false;
  const changes = [];
  tr.changes.iterChanges((fromA, toA, fromB, toB, inserted) => {
    const text = inserted.toString();
    const plain = plainText(text);
    if (plain !== text) changed = true;
    changes.push({ from: fromA, to: toA, insert: plain });
  });
  if (!changed) return tr;
  return [{ changes, userEvent: 'input.paste', scrollIntoView: true }];
});

// Completion: the reserved words of the chosen program and the names the program declares.
function completions(context) {
  const word = context.matchBefore(/[A-Za-z_][A-Za-z0-9_]*/);
  if (!word || (word.from === word.to && !context.explicit)) return null;
  const text = context.state.doc.toString();
  const names = new Set();
  const decl = /\bDECLARE\b([\s\S]*?)\bFIM_DECLARE\b/gi;
  for (const m of text.matchAll(decl)) {
    for (const line of m[1].split('\n')) {
      const list = /^\s*([A-Za-z_][A-Za-z0-9_]*(\s*,\s*[A-Za-z_][A-Za-z0-9_]*)*)/.exec(line);
      if (list) for (const n of list[1].split(',')) names.add(n.trim().toUpperCase());
    }
  }
  // The routines the program defines.
  for (const m of text.matchAll(/^\s*(?:FUNCAO|SUB_ROTINA)\s+([A-Za-z_][A-Za-z0-9_]*)/gim)) names.add(m[1].toUpperCase());
  const reserved = reservedOf($('dialeto').value);
  for (const w of reserved) names.delete(w);
  return {
    from: word.from,
    options: [
      ...reserved.map((w) => ({ label: w, type: 'keyword' })),
      ...[...names].map((n) => ({ label: n, type: 'variable' })),
    ],
    validFor: /^[A-Za-z0-9_]*$/,
  };
}

const darkHighlight = HighlightStyle.define([
  { tag: tags.keyword, color: '#c792ea', fontWeight: 'bold' },
  { tag: tags.string, color: '#c3e88d' },
  { tag: tags.comment, color: '#9aa5b1', fontStyle: 'italic' },
  { tag: tags.number, color: '#f78c6c' },
  { tag: tags.operator, color: '#89ddff' },
]);
const darkTheme = EditorView.theme({
  '&': { backgroundColor: '#1e2126', color: '#e6e6e6' },
  '.cm-gutters': { backgroundColor: '#22252a', color: '#9aa5b1', borderRight: '1px solid #444' },
  '.cm-activeLine': { backgroundColor: '#2a2e35' },
  '.cm-activeLineGutter': { backgroundColor: '#2a2e35' },
  '&.cm-focused .cm-cursor': { borderLeftColor: '#fff' },
  '&.cm-focused .cm-selectionBackground, .cm-selectionBackground': { backgroundColor: '#3e4451' },
}, { dark: true });
const themeOf = (dark) => (dark ? [darkTheme, syntaxHighlighting(darkHighlight)]
  : [syntaxHighlighting(defaultHighlightStyle)]);

// The reserved words shown are those of the chosen program.
const language = new Compartment();
const theme = new Compartment();
const reservedOf = (dialect) => (dialect === 'algexec-lite'
  ? KEYWORDS.filter((w) => !LITE_FREE_WORDS.includes(w)) : KEYWORDS);

const extraExtensions = [];  // other modules' editor extensions (the marks of errors while typing)

function makeState(text) {
  return EditorState.create({
    doc: text,
    extensions: [
      lineNumbers(), history(), drawSelection(), highlightActiveLine(), indentOnInput(), algIndentation(),
      // Enter always breaks the line: a completion is taken with Tab.
      keymap.of([{ key: 'Mod-Enter', run: () => { runProgram(); return true; } },
        { key: 'Shift-Alt-f', run: () => { formatProgram(); return true; } },
        { key: 'Ctrl-Space', run: startCompletion }, { key: 'Escape', run: closeCompletion },
        { key: 'ArrowDown', run: moveCompletionSelection(true) }, { key: 'ArrowUp', run: moveCompletionSelection(false) },
        { key: 'Tab', run: acceptCompletion },
        ...defaultKeymap, ...historyKeymap, indentWithTab]),
      autocompletion({ override: [completions], activateOnTyping: true, defaultKeymap: false }),
      language.of(algLanguage(reservedOf($('dialeto').value))), theme.of(themeOf(prefs.escuro)),
      errorLine, outside850Marks, plainPaste, lintGutter(),
      EditorView.contentAttributes.of({ 'aria-label': 'Editor do programa', 'aria-describedby': 'atalhos' }),
      EditorView.updateListener.of((u) => {
        if (u.docChanged) {
          changed();
          scheduleCheck();
        }
      }),
      ...extraExtensions,
    ],
  });
}

const editor = new EditorView({ parent: $('editor'), state: makeState('') });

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

// ---- Errors marked while typing ----

// After a pause in the typing a worker reads the program (it never runs it: the reading stops
// where the execution would begin) and the first reading error is marked at its line and
// column, with the diagnosis as its tooltip.
const CHECK_PAUSE = 600;
const CHECK_LIMIT = 3000;
let checkTimer = 0;
let checkSeq = 0;
let checkWorker = null;

function scheduleCheck() {
  clearTimeout(checkTimer);
  checkTimer = setTimeout(checkNow, CHECK_PAUSE);
}

function checkNow() {
  const dialect = $('dialeto').value;
  const mod = modules[dialect];
  if (!mod) {
    scheduleCheck();
    return;
  }
  checkWorker?.terminate();
  const text = editor.state.doc.toString();
  const seq = ++checkSeq;
  const w = new Worker(mod.url);
  checkWorker = w;
  // A program read to its end starts running: when that run is silent, the reading is taken
  // as accepted once the time is up.
  const limit = setTimeout(() => {
    w.terminate();
    if (seq === checkSeq && editor.state.doc.toString() === text) showCheck({ events: [], diagnosis: null });
  }, CHECK_LIMIT);
  w.onmessage = (ev) => {
    if (ev.data.type !== 'checked') return;
    clearTimeout(limit);
    w.terminate();
    if (seq === checkSeq && editor.state.doc.toString() === text) showCheck(ev.data);
  };
  w.postMessage({
    type: 'start', wasm: mod.wasm, files: [{ name: 'programa.alg', bytes: encode(text) }],
    check: { nameBytes: encode('programa.alg\n'), source: text, lite: dialect === 'algexec-lite' },
  });
}

// "Formatar" (Shift+Alt+F): the program read by the interpreter, as the check while typing
// reads it, and, when it is read without error, laid out by the formatter of `alg formata`
// (the module's alg_format). A rejected program is left as it is.
let formatSeq = 0;

function formatProgram() {
  const dialect = $('dialeto').value;
  const mod = modules[dialect];
  if (!mod) return;
  const text = editor.state.doc.toString();
  const seq = ++formatSeq;
  const w = new Worker(mod.url);
  const limit = setTimeout(() => {
    w.terminate();
    if (seq === formatSeq) notice('Formatar: o interpretador demorou demais para ler o programa; ele não foi mudado.');
  }, CHECK_LIMIT);
  w.onmessage = (ev) => {
    if (ev.data.type !== 'checked') return;
    clearTimeout(limit);
    w.terminate();
    if (seq !== formatSeq || editor.state.doc.toString() !== text) return;
    const f = ev.data.formatted;
    if (!f) {
      showCheck(ev.data);
      notice('Formatar: o programa tem erro na leitura (marcado no editor); corrija-o primeiro. Ele não foi mudado.');
    } else if (f.erro) {
      notice(`Formatar: ${f.erro}${f.linha ? ` (linha ${f.linha})` : ''}; o programa não foi mudado.`);
    } else {
      if (f.texto !== text) editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: f.texto } });
      notice(f.texto !== text ? 'Programa formatado.' : 'O programa já estava formatado.');
    }
    window.algPage.formatted = (window.algPage.formatted || 0) + 1;
  };
  w.postMessage({
    type: 'start', wasm: mod.wasm, files: [{ name: 'programa.alg', bytes: encode(text) }],
    check: { nameBytes: encode('programa.alg\n'), source: text, lite: dialect === 'algexec-lite', format: true },
  });
}

function showCheck({ events, diagnosis }) {
  const first = events.map((l) => {
    try {
      return JSON.parse(l);
    } catch {
      return {};
    }
  }).find((e) => e.evento === 'erro_leitura' || e.evento === 'erro_limite');
  const doc = editor.state.doc;
  const marks = [];
  if (first) {
    const d = diagnosis && diagnosis.causa ? diagnosis : null;
    const lineNo = Math.min(Math.max((d && d.linha) || first.linha || 1, 1), doc.lines);
    const line = doc.line(lineNo);
    const col = (d ? d.coluna : first.coluna) || 0;
    let from = line.from;
    let to = line.to;
    if (col > 0 && col - 1 <= line.length) {
      from = line.from + col - 1;
      const word = /^[A-Za-z0-9_]+|^\S/.exec(line.text.slice(col - 1));
      to = word ? from + word[0].length : from;
    }
    const message = d ? [d.causa, d.correcao].filter(Boolean).join(' ') : first.mensagem;
    marks.push({ from, to: Math.max(to, from), severity: 'error', message, source: `linha ${lineNo}` });
  }
  editor.dispatch(setDiagnostics(editor.state, marks));
  window.algPage.checked = { marks: marks.length, events: events.length };
}

// ---- Programs in tabs ----

// Each tab: its name, the editor state (with its own undo history) and `base`, the text as it
// was last opened or saved, so that the page knows when closing or replacing it loses work.
let tabs = [];
let active = null;
let nextId = 1;

const textOf = (tab) => (tab === active ? editor.state.doc.toString() : tab.state.doc.toString());
const unsaved = (tab) => textOf(tab) !== tab.base;

function newTab(text, name, base = text) {
  const tab = { id: nextId++, name, base, state: makeState(text) };
  tabs.push(tab);
  return tab;
}

function uniqueName(wanted) {
  const taken = new Set(tabs.map((t) => t.name));
  if (!taken.has(wanted)) return wanted;
  const stem = wanted.replace(/\.alg$/i, '');
  for (let i = 2; ; i++) if (!taken.has(`${stem}-${i}.alg`)) return `${stem}-${i}.alg`;
}

function activate(tab) {
  if (active && active !== tab) active.state = editor.state;
  active = tab;
  editor.setState(tab.state);
  // The settings that belong to the page, not to the tab.
  editor.dispatch({ effects: [
    language.reconfigure(algLanguage(reservedOf($('dialeto').value))), theme.reconfigure(themeOf(prefs.escuro)),
  ] });
  $('nome').value = tab.name;
  if (!run) clearRunView();
  drawTabs();
}

function drawTabs() {
  const list = $('abas');
  list.replaceChildren(...tabs.map((t) => {
    const box = document.createElement('span');
    box.className = t === active ? 'aba ativa' : 'aba';
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'nome-aba';
    b.setAttribute('aria-pressed', String(t === active));
    b.textContent = t.name + (unsaved(t) ? ' •' : '');
    b.title = unsaved(t) ? `${t.name} (alterações não guardadas)` : t.name;
    b.addEventListener('click', () => activate(t));
    const x = document.createElement('button');
    x.type = 'button';
    x.className = 'fechar';
    x.textContent = '×';
    x.setAttribute('aria-label', `Fechar ${t.name}`);
    x.addEventListener('click', () => closeTab(t));
    box.append(b, x);
    return box;
  }));
}

async function closeTab(tab) {
  if (unsaved(tab)) {
    const v = await ask(`O programa “${tab.name}” tem alterações que não foram salvas nem guardadas. Fechar assim mesmo?`,
      [{ label: 'Fechar sem guardar', value: 'fechar' }, CANCEL]);
    if (v !== 'fechar') return;
  }
  const at = tabs.indexOf(tab);
  tabs.splice(at, 1);
  if (tabs.length === 0) newTab('', 'programa.alg');
  if (tab === active) {
    active = null;
    activate(tabs[Math.min(at, tabs.length - 1)]);
  } else {
    drawTabs();
  }
  saveWorkspace();
}

// Puts a program in the editor: in the tab shown, when that holds no unsaved work or the
// person agrees to replace it, otherwise in a new tab. Resolves false when nothing was opened.
async function openProgram(text, name, { from = '' } = {}) {
  let target = active;
  if (unsaved(active) && textOf(active).trim() !== '') {
    const v = await ask(`${from}O programa “${active.name}” tem alterações que não foram salvas nem guardadas.`,
      [{ label: 'Abrir numa nova aba', value: 'nova' }, { label: `Substituir “${active.name}”`, value: 'substituir' }, CANCEL]);
    if (v === null) return false;
    if (v === 'nova') target = null;
  }
  clearRunView();
  if (target) {
    target.state = makeState(text);
    target.name = name;
    target.base = text;
    active = null;
    activate(target);
  } else {
    activate(newTab(text, uniqueName(name)));
  }
  saveWorkspace();
  return true;
}

let saveTimer = 0;
function changed() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    saveWorkspace();
    drawTabs();
  }, 300);
}

// The tabs are kept per browser tab (session storage); the last one saved also goes to local
// storage, where a browser tab opened later starts from.
function saveWorkspace() {
  if (active) active.state = editor.state;
  const data = JSON.stringify({
    ativa: tabs.indexOf(active),
    abas: tabs.map((t) => ({ nome: t.name, texto: textOf(t), base: t.base })),
  });
  try {
    sessionStorage.setItem(WORKSPACE_KEY, data);
    localStorage.setItem(WORKSPACE_KEY, data);
  } catch { /* storage full or refused: the programs stay in the page */ }
}

function loadWorkspace() {
  for (const store of [sessionStorage, localStorage]) {
    try {
      const w = JSON.parse(store.getItem(WORKSPACE_KEY) || 'null');
      if (w && Array.isArray(w.abas) && w.abas.length > 0) {
        for (const a of w.abas) newTab(String(a.texto ?? ''), String(a.nome || 'programa.alg'), String(a.base ?? ''));
        return tabs[Math.max(0, Math.min(w.ativa | 0, tabs.length - 1))];
      }
    } catch { /* a damaged saved state: the next source */ }
  }
  try {
    const cur = JSON.parse(localStorage.getItem(OLD_CURRENT_KEY) || 'null');
    if (cur && typeof cur.text === 'string') return newTab(cur.text, cur.name || 'programa.alg', '');
  } catch { /* nothing kept */ }
  const first = EXAMPLES.find((e) => e.name === 'media.alg') || EXAMPLES[0];
  return first ? newTab(decode(base64Bytes(first.bytes)), first.name) : newTab('', 'programa.alg');
}

function programName() {
  let name = $('nome').value.trim() || 'programa';
  if (!/\.alg$/i.test(name)) name += '.alg';
  name = name.replace(/[\/\\]/g, '_');
  // The interpreter reads a typed line of at most 255 characters; the name is kept well
  // below that, the extension kept.
  if (name.length > NAME_LIMIT) name = name.slice(0, NAME_LIMIT - 4) + '.alg';
  return name;
}

// ---- Terminal ----

const term = new Terminal({
  convertEol: true, scrollback: 5000, cursorBlink: true, fontSize: prefs.fonte, rows: 18,
  fontFamily: 'DejaVu Sans Mono, Consolas, monospace',
  theme: { background: '#1e1e1e' },
});
const fit = new FitAddon();
term.loadAddon(fit);
term.open($('terminal'));
term.textarea?.setAttribute('aria-label', 'Terminal: as respostas ao programa são digitadas aqui');
// Tab leaves the terminal, as everywhere on the page; Esc and Ctrl+Enter are the page's.
term.attachCustomKeyEventHandler((ev) => !(ev.key === 'Tab' || ev.key === 'Escape' ||
  (ev.key === 'Enter' && (ev.ctrlKey || ev.metaKey))));
let fitFrame = 0;
function refit() {
  cancelAnimationFrame(fitFrame);
  fitFrame = requestAnimationFrame(() => {
    if ($('terminal').offsetParent !== null) fit.fit();
  });
}
new ResizeObserver(refit).observe($('terminal'));

let showQueue = [];
let showQueued = 0;
let showBusy = false;
function show(text) {
  showQueue.push(text);
  showQueued += text.length;
  while (showQueued > SHOW_BACKLOG && showQueue.length > 1) showQueued -= showQueue.shift().length;
  pump();
  readerAdd(text);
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

// The screen reader's copy of the output: whole lines, the newest READER_LINES of them.
let readerLine = '';
let readerTimer = 0;
function readerAdd(text) {
  readerLine += text;
  if (readerLine.length > 8192) readerLine = readerLine.slice(-4096);
  if (!readerTimer) readerTimer = setTimeout(readerFlush, 200);
}
function readerFlush() {
  readerTimer = 0;
  const log = $('leitor');
  // Backspaces and carriage returns: what the line shows in the end.
  const parts = readerLine.split('\n');
  readerLine = '';
  for (const part of parts) {
    let line = '';
    for (const ch of part) {
      if (ch === '\b') line = line.slice(0, -1);
      else if (ch === '\r') line = '';
      else if (ch >= ' ') line += ch;
    }
    if (line.trim() === '') continue;
    const div = document.createElement('div');
    div.textContent = line;
    log.append(div);
  }
  while (log.childElementCount > READER_LINES) log.firstElementChild.remove();
}

// ---- One run ----

let run = null;

function setRunning(on) {
  $('executar').disabled = on;
  $('parar').disabled = !on;
  document.body.classList.toggle('executando', on);
}

function setOutcome(kind, text) {
  const box = $('resultado');
  box.className = 'resultado ' + kind;
  box.textContent = text;
}

// What the previous run left on screen goes when another program is opened or a run starts.
function clearRunView() {
  if (run) stopRun(false);
  term.reset();
  showQueue = [];
  showQueued = 0;
  $('leitor').replaceChildren();
  readerLine = '';
  markError(null);
  setOutcome('', 'Escreva ou abra um programa e clique em Executar.');
  showDump(undefined);
}

// Starts a program: files go into the module's folder, `answers` are lines typed for the
// user (the file name), `input` (for the tests) holds every line the program will read.
// `steps` runs it in step mode, recorded in the worker: its 'gravando' and 'gravacao'
// messages go to `onEvents` (Passo a passo, web/src/passo.js).
function startRun({ dialect, files, answers = [], input = null, steps = null, onEvents = null }) {
  stopRun(false);
  const mod = modules[dialect];
  const worker = new Worker(mod.url);
  const r = {
    worker, dialect, answers: [...answers], input, line: '', waiting: false, typed: [],
    out: [], outBytes: 0, omitted: 0, started: performance.now(), firstRead: null, onEvents,
  };
  r.done = new Promise((resolve) => { r.resolve = resolve; });
  clearRunView();
  run = r;
  setOutcome('', 'Executando…');
  setRunning(true);
  worker.onmessage = (ev) => onWorker(r, ev.data);
  worker.onerror = (ev) => end(r, { crash: ev.message || 'erro no worker' });
  worker.postMessage({ type: 'start', wasm: mod.wasm, files, steps });
  term.focus();
  return r.done;
}

function setWaiting(r, on) {
  r.waiting = on;
  $('estado').textContent = on
    ? 'O programa espera uma resposta: digite-a no terminal e tecle Enter. Para um número, só o número, com ponto (7.5); “Erro.” quer dizer que a resposta não era um número e a pergunta se repete.'
    : (run ? 'Executando…' : '');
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
    setWaiting(r, true);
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
    end(r, { status: msg.status, dump: msg.dump, events: msg.events });
  } else if (msg.type === 'crash') {
    end(r, { crash: msg.message });
  }
}

function send(r, bytes) {
  setWaiting(r, false);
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
  $('estado').textContent = '';
  const stdout = new Uint8Array(r.outBytes);
  let at = 0;
  for (const b of r.out) {
    stdout.set(b, at);
    at += b.length;
  }
  const outcome = explain({ ...result, text: decode(stdout), omitted: r.omitted, dialect: r.dialect, messages: MESSAGES_SHOWN });
  if (outcome.unclosedComment) {
    // The line to look at is where the comment opens.
    const open = unclosedCommentLine(editor.state.doc.toString());
    if (open != null) {
      outcome.line = open;
      outcome.title += ` Ele foi aberto na linha ${open}.`;
    }
  }
  const box = $('resultado');
  box.className = 'resultado ' + outcome.kind;
  box.replaceChildren();
  const title = document.createElement('strong');
  title.textContent = outcome.title;
  box.append(title);
  // The marked line is quoted beside its explanation, so both are seen together on any screen.
  if (outcome.line != null && outcome.line >= 1 && outcome.line <= editor.state.doc.lines) {
    const p = document.createElement('p');
    p.className = 'linha-citada';
    p.textContent = `${outcome.line} │ ${editor.state.doc.line(outcome.line).text}`;
    box.append(p);
  }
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
    p.textContent = `A saída foi longa demais para o terminal: ${number(r.omitted)} bytes não foram mostrados.`;
    box.append(p);
  }
  markError(outcome.line);
  if (outcome.line != null && window.matchMedia('(max-width: 900px)').matches) {
    // After the editor has scrolled to the marked line (its measuring comes in a frame).
    requestAnimationFrame(() => requestAnimationFrame(() => box.scrollIntoView({ block: 'start' })));
  }
  showDump(result.dump);
  const record = {
    status: result.status ?? null, crash: result.crash ?? null, stdout, dump: result.dump ?? null,
    firstRead: r.firstRead, elapsed: performance.now() - r.started, line: outcome.line,
  };
  window.algPage.last = record;
  r.resolve(record);
}

// The line of the `{` or `(*` whose comment runs to the end of the text, if any.
function unclosedCommentLine(text) {
  let line = 1;
  let open = null;
  let close = '';
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '\n') line++;
    if (open != null) {
      if (text.startsWith(close, i)) {
        open = null;
        i += close.length - 1;
      }
    } else if (inString) {
      if (c === '"' || c === '\n') inString = false;
    } else if (c === '"') {
      inString = true;
    } else if (c === '{' || text.startsWith('(*', i)) {
      open = line;
      close = c === '{' ? '}' : '*)';
      if (c !== '{') i++;
    }
  }
  return open;
}

function stopRun(report = true) {
  const r = run;
  if (!r) return;
  run = null;
  r.worker.terminate();
  setRunning(false);
  $('estado').textContent = '';
  if (report) {
    show('\n');
    setOutcome('parado', 'Execução interrompida pelo botão Parar. O PROG.DMP não foi escrito.');
    showDump(null);
  }
  r.resolve({ status: null, stopped: true, stdout: null, dump: null });
}

// ---- PROG.DMP ----

const DUMP_TEXT_SHOWN = 1 << 20;  // the text pane shows the first megabyte of a larger dump
const CHILDREN_SHOWN = 2000;      // the tree shows this many children of one node, then a note

// dump: the bytes; null: the run wrote none; undefined: no run to speak of.
function showDump(dump) {
  const text = $('dump-texto');
  const tree = $('dump-arvore');
  const link = $('dump-baixar');
  if (link.href) URL.revokeObjectURL(link.href);
  if (!dump) {
    text.textContent = dump === null ? 'Esta execução não escreveu o PROG.DMP.' : '';
    tree.replaceChildren();
    link.hidden = true;
    link.removeAttribute('href');
    return;
  }
  link.href = URL.createObjectURL(new Blob([dump], { type: 'application/octet-stream' }));
  link.hidden = false;
  const content = decode(dump);
  const shown = content.length > DUMP_TEXT_SHOWN
    ? content.slice(0, DUMP_TEXT_SHOWN) + `\n… (${number(dump.length)} bytes ao todo; baixe o arquivo para ver o resto)`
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
      more.textContent = `… e mais ${number(node.children.length - CHILDREN_SHOWN)} (veja o texto completo no arquivo)`;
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

// ---- Programs: examples, local storage, files, links ----

function stored() {
  try {
    return JSON.parse(localStorage.getItem(STORE_KEY) || '{}');
  } catch {
    return {};
  }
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

function notice(text) {
  const box = $('aviso-arquivo');
  box.textContent = text;
  box.hidden = !text;
}

$('exemplos').addEventListener('change', async (ev) => {
  const ex = EXAMPLES.find((e) => e.name === ev.target.value);
  ev.target.value = '';
  if (ex) await openProgram(decode(base64Bytes(ex.bytes)), ex.name);
});

$('guardar').addEventListener('click', () => {
  const all = stored();
  const name = programName();
  all[name] = editor.state.doc.toString();
  try {
    localStorage.setItem(STORE_KEY, JSON.stringify(all));
  } catch {
    notice('O navegador não deixou guardar o programa (espaço cheio ou armazenamento recusado).');
    return;
  }
  active.base = all[name];
  active.name = name;
  $('nome').value = name;
  fillStored();
  $('guardados').value = name;
  saveWorkspace();
  drawTabs();
});

$('guardados').addEventListener('change', async (ev) => {
  const name = ev.target.value;
  const all = stored();
  if (name && name in all) await openProgram(all[name], name);
});

$('apagar').addEventListener('click', async () => {
  const name = $('guardados').value;
  if (!name) {
    notice('Escolha em “Meus programas” o programa guardado que quer apagar.');
    return;
  }
  const v = await ask(`Apagar “${name}” dos programas guardados neste navegador? Isso não pode ser desfeito.`,
    [{ label: 'Apagar', value: 'apagar' }, CANCEL]);
  if (v !== 'apagar') return;
  const all = stored();
  delete all[name];
  localStorage.setItem(STORE_KEY, JSON.stringify(all));
  fillStored();
});

$('abrir').addEventListener('click', () => $('arquivo').click());
$('arquivo').addEventListener('change', async (ev) => {
  const file = ev.target.files[0];
  ev.target.value = '';
  if (!file) return;
  const { text, encoding } = decodeFile(new Uint8Array(await file.arrayBuffer()));
  if (await openProgram(text, file.name)) {
    const lost = [...new Set([...text].filter((ch) => !inCp850(ch)))];
    notice(encoding === 'utf-8'
      ? `“${file.name}” estava em UTF-8 e foi lido como tal; Salvar arquivo o grava no código 850, o do interpretador.` +
        (lost.length ? ` Os caracteres ${lost.join(' ')} não existem no código 850 e estão marcados no editor.` : '')
      : '');
  }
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
  active.base = editor.state.doc.toString();
  saveWorkspace();
  drawTabs();
});

$('nome').addEventListener('input', () => {
  active.name = $('nome').value;
  changed();
});

$('nova-aba').addEventListener('click', () => {
  activate(newTab('', uniqueName('programa.alg')));
  saveWorkspace();
  editor.focus();
});

// A link that carries a program: the fragment never reaches a server.
$('compartilhar').addEventListener('click', async () => {
  const packed = await packProgram({ nome: programName(), dialeto: $('dialeto').value, texto: editor.state.doc.toString() });
  const link = `${location.origin}${location.pathname}#programa=${packed}`;
  const dialog = $('pergunta');
  const v = ask('Este link traz o programa e o interpretador escolhido. Quem o abrir vê o programa numa aba da página.',
    [{ label: 'Copiar o link', value: 'copiar' }, { label: 'Fechar', value: null }]);
  const field = document.createElement('input');
  field.id = 'link-compartilhar';
  field.readOnly = true;
  field.value = link;
  field.setAttribute('aria-label', 'Link do programa');
  $('pergunta-texto').after(field);
  field.select();
  const choice = await v;
  field.remove();
  if (choice === 'copiar') {
    try {
      await navigator.clipboard.writeText(link);
      notice('Link copiado.');
    } catch {
      notice('O navegador não deixou copiar: copie o link do campo à mão.');
    }
  }
  dialog.close();
});

async function openLink() {
  const m = /^#programa=([A-Za-z0-9_-]+)$/.exec(location.hash);
  if (!m) return;
  window.history.replaceState(null, '', location.pathname + location.search);
  let p;
  try {
    p = await unpackProgram(m[1]);
  } catch {
    notice('O link não traz um programa legível (talvez tenha sido cortado ao ser copiado).');
    return;
  }
  const name = String(p.nome || 'programa.alg').slice(0, NAME_LIMIT);
  if (await openProgram(String(p.texto ?? ''), name, { from: `O link traz o programa “${name}”. ` })) {
    if (p.dialeto === 'algexec' || p.dialeto === 'algexec-lite') {
      $('dialeto').value = p.dialeto;
      $('dialeto').dispatchEvent(new Event('change'));
    }
    notice(`Programa “${name}” aberto a partir do link.`);
  }
}
window.addEventListener('hashchange', openLink);

// ---- Exercises ----

let exercise = null;

// Raw HTML in a statement is shown as text: a statement from a link is not trusted.
const escapeHtml = (t) => t.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c]));
marked.use({ renderer: { html: (html) => escapeHtml(typeof html === 'string' ? html : html.text) } });

function fillExercises() {
  $('exercicios').replaceChildren(new Option('Exercícios…', ''),
    ...EXERCISES.map((e) => new Option(parseExercise(e.text).title, e.name)));
}

function openExercise(text) {
  try {
    exercise = parseExercise(text);
  } catch (e) {
    notice('O exercício não pôde ser lido: ' + e.message);
    return;
  }
  $('exercicio-texto').innerHTML = marked.parse(exercise.statement);
  $('verificacao').replaceChildren();
  $('exercicio').hidden = false;
  notice('');
}

$('exercicios').addEventListener('change', (ev) => {
  const ex = EXERCISES.find((e) => e.name === ev.target.value);
  ev.target.value = '';
  if (ex) openExercise(ex.text);
});
$('fechar-exercicio').addEventListener('click', () => {
  exercise = null;
  $('exercicio').hidden = true;
});

// An exercise published beside the page: index.html?exercicio=nome.md
async function openExerciseLink() {
  const wanted = new URLSearchParams(location.search).get('exercicio');
  if (!wanted) return;
  try {
    const res = await fetch(new URL(wanted, location.href));
    if (!res.ok) throw new Error(`${res.status}`);
    openExercise(await res.text());
  } catch (e) {
    notice(`O exercício “${wanted}” não pôde ser aberto (${e.message}).`);
  }
}

// One run without the terminal: the typed lines come from `input`; the run is stopped when
// its time is up or it writes too much.
const OUTPUT_LIMIT = 1 << 20;
function runQuietly(dialect, name, source, input, seconds) {
  return new Promise((resolve) => {
    const mod = modules[dialect];
    const w = new Worker(mod.url);
    const out = [];
    let size = 0;
    let lines = [encode(name + '\n'), ...input.split(/(?<=\n)/).filter(Boolean).map((l) => encode(l))];
    const record = (extra) => {
      clearTimeout(timer);
      w.terminate();
      const all = new Uint8Array(size);
      let at = 0;
      for (const b of out) {
        all.set(b, at);
        at += b.length;
      }
      resolve({ events: '', status: null, ...extra, text: (from = 0, to = undefined) => decode(all.subarray(from, to)) });
    };
    const timer = setTimeout(() => record({ timedOut: true }), seconds * 1000);
    w.onmessage = (ev) => {
      const m = ev.data;
      if (m.type === 'out') {
        out.push(m.bytes);
        size += m.bytes.length;
        if (size > OUTPUT_LIMIT) record({ tooLong: true });
      } else if (m.type === 'read') {
        // Past the case's lines the input ends, as a redirected file would.
        w.postMessage({ type: 'line', bytes: lines.length ? lines.shift() : new Uint8Array(0) });
      } else if (m.type === 'exit') {
        record({ status: m.status, events: m.events });
      } else if (m.type === 'crash') {
        record({ status: 255, events: '' });
      }
    };
    w.postMessage({ type: 'start', wasm: mod.wasm, files: [{ name, bytes: encode(source) }] });
  });
}

async function verify() {
  if (!exercise || !modules.algexec) return;
  const dialect = $('dialeto').value;
  const name = 'programa.alg';
  const source = editor.state.doc.toString();
  const box = $('verificacao');
  box.textContent = 'Verificando…';
  $('verificar').disabled = true;
  const results = [];
  try {
    for (const c of exercise.cases) {
      let cs = c;
      if (exercise.model != null) {
        const m = await runQuietly(dialect, 'modelo.alg', exercise.model, c.input, c.options.seconds);
        cs = { ...c, outputs: [programOutput(m).text] };
      }
      const run = await runQuietly(dialect, name, source, c.input, c.options.seconds);
      results.push({ name: c.name, ...judge(cs, run, { seconds: c.options.seconds, messages: MESSAGES }) });
    }
  } finally {
    $('verificar').disabled = false;
  }
  const failed = results.filter((r) => r.label !== 'ok');
  const head = document.createElement('p');
  head.className = failed.length ? 'falhou' : 'passou';
  head.textContent = failed.length === 0
    ? `${programName()}: ok (${results.length} de ${results.length} casos)`
    : `${programName()}: falhou em ${failed.length} de ${results.length} ${results.length === 1 ? 'caso' : 'casos'}`;
  const list = document.createElement('ul');
  for (const r of results) {
    const li = document.createElement('li');
    li.className = r.label === 'ok' ? 'passou' : 'falhou';
    li.textContent = `${r.name}: ${r.label}`;
    if (r.detail) {
      const pre = document.createElement('pre');
      pre.textContent = r.detail;
      li.append(pre);
    }
    list.append(li);
  }
  box.replaceChildren(head, list);
  window.algPage.verified = results;
}
$('verificar').addEventListener('click', verify);

// ---- Running ----

function runProgram() {
  if ($('executar').disabled) return;
  const name = programName();
  const text = editor.state.doc.toString();
  const bad = [...new Set([...text].filter((ch) => !inCp850(ch)))];
  notice(bad.length ? `O programa tem caracteres que não existem no código 850 (${bad.join(' ')}): o interpretador lê cada um como “?”. Eles estão marcados no editor.` : '');
  // The module's file system names files by UTF-8 text: the file is stored under the name the
  // module decodes from the code page 850 bytes typed at its prompt.
  const nameBytes = encode(name);
  startRun({
    dialect: $('dialeto').value,
    files: [{ name: new TextDecoder().decode(nameBytes), bytes: encode(text) }],
    answers: [name],
  });
}

$('executar').addEventListener('click', runProgram);
$('formatar').addEventListener('click', formatProgram);
$('parar').addEventListener('click', () => stopRun(true));
$('dialeto').addEventListener('change', () => {
  editor.dispatch({ effects: language.reconfigure(algLanguage(reservedOf($('dialeto').value))) });
});

// The page's shortcuts, wherever the focus is (a question on screen has its own keys).
document.addEventListener('keydown', (ev) => {
  if ($('pergunta').open) return;
  if (ev.key === 'Enter' && (ev.ctrlKey || ev.metaKey)) {
    ev.preventDefault();
    runProgram();
  } else if (ev.key === 'Escape') {
    if (run) {
      ev.preventDefault();
      stopRun(true);
    } else if ($('terminal').contains(document.activeElement)) {
      ev.preventDefault();
      editor.focus();
    }
  }
});

// ---- Preferences ----

function applyPrefs() {
  document.body.classList.toggle('escuro', prefs.escuro);
  document.documentElement.style.setProperty('--fonte', prefs.fonte + 'px');
  $('fonte').value = String(prefs.fonte);
  $('escuro').checked = prefs.escuro;
  editor.dispatch({ effects: theme.reconfigure(themeOf(prefs.escuro)) });
  term.options.fontSize = prefs.fonte;
  refit();
}
$('fonte').addEventListener('change', () => {
  prefs.fonte = Number($('fonte').value);
  savePrefs();
  applyPrefs();
});
$('escuro').addEventListener('change', () => {
  prefs.escuro = $('escuro').checked;
  savePrefs();
  applyPrefs();
});

// ---- Start ----

window.algPage = {
  // For the browser tests: a run with prepared files and typed input (bytes).
  runCase: (dialect, files, input) => startRun({ dialect, files, input }),
  // Replaces the shown tab's program without a question (the tests' own setup).
  setProgram(text, name) {
    active.state = makeState(text);
    active.name = name;
    active.base = text;
    const tab = active;
    active = null;
    activate(tab);
    saveWorkspace();
  },
  editorText: () => editor.state.doc.toString(),
  tabNames: () => tabs.map((t) => t.name),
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
  terminalCols: () => term.cols,
  terminalShownRows: () => term.rows,
  // A run's record as the tests compare it: the output's bytes and the dump's SHA-256.
  async digest(r) {
    let dump = null;
    if (r.dump) {
      const h = new Uint8Array(await crypto.subtle.digest('SHA-256', r.dump));
      dump = Array.from(h, (b) => b.toString(16).padStart(2, '0')).join('');
    }
    return { status: r.status, crash: r.crash, stdout: r.stdout ? [...r.stdout] : null, dump, line: r.line };
  },
  modules, fileUrl, startRun, editor, extraExtensions,
  last: null,
  ready: false,
};

window.algPage.passo = initPasso({
  editor, extraExtensions, startRun, programName, encode, decode, addView, showView, fileUrl,
});

fillExamples();
fillExercises();
fillStored();
activate(loadWorkspace());
applyPrefs();
openLink();
openExerciseLink();
initViews(refit);

const loadStart = performance.now();
loadModules().then(() => {
  $('executar').disabled = false;
  $('estado').textContent = '';
  window.algPage.ready = true;
  window.algPage.loadMs = performance.now() - loadStart;
}, (e) => {
  $('estado').textContent = 'Não foi possível carregar os interpretadores: ' + e.message;
});

// A new version of the page: it is installed beside the one running and taken on request.
if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  navigator.serviceWorker.register('sw.js').then((reg) => {
    const offer = (w) => {
      if (!w || !navigator.serviceWorker.controller) return;
      const ready = () => {
        $('atualizar').hidden = false;
        $('recarregar').onclick = () => w.postMessage('assumir');
      };
      if (w.state === 'installed') ready();
      else w.addEventListener('statechange', () => { if (w.state === 'installed') ready(); });
    };
    offer(reg.waiting);
    reg.addEventListener('updatefound', () => offer(reg.installing));
  }).catch(() => {});
  let reloading = false;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (reloading || $('atualizar').hidden) return;
    reloading = true;
    location.reload();
  });
}
