// A run recorded in step mode, kept compact so that millions of steps fit in bounded memory:
// per step its line, command, kind and test in typed arrays, the values it assigned as
// numbers of interned texts, the console text it wrote; the values of every variable are kept
// every SNAPSHOT_EVERY steps, and a step between two is found by replaying the assignments
// from the snapshot before it.

import { COMMANDS } from '../gen/language.js';
import { commandOfCode, commandOfStep, kind } from './kinds.js';

// A step's kind is kept as its command's code in the interpreter's table (KINDS[code] is its
// step name). Code 0 stands for a kind that the table does not have: its name is kept beside
// the step (otherKinds), so that it is shown as the channel gave it and never as another kind.
export const KINDS = COMMANDS.reduce((list, c) => { list[c.code] = c.step; return list; }, []);
const LOOPS = new Set([kind('enquanto'), kind('repita'), kind('para')].map((c) => c.step));
const BREAK = kind('interrompa');
export const SNAPSHOT_EVERY = 1024;
export const STEP_LIMIT = 2000000;        // steps recorded at most
const VALUE_LIMIT = 4000000;              // distinct value texts kept at most
const CONSOLE_LIMIT = 16 << 20;           // characters of console text kept at most

function grow(a, n) {
  const b = new a.constructor(n);
  b.set(a);
  return b;
}

// What a step put on the screen: each answer typed at a `?` prompt in place of the prompt.
function screenText(written, read) {
  let out = '';
  let answer = 0;
  for (let i = 0; i < written.length; i++) {
    const c = written[i];
    if (c === '?' && written[i + 1] === '\b') {
      out += (answer < read.length ? read[answer++] : '') + '\n';
      i++;
    } else if (c === '\b') {
      if (out.length > 0 && !out.endsWith('\n')) out = out.slice(0, -1);
    } else if (c !== '\r') {
      out += c;
    }
  }
  return out;
}

export class Recording {
  // vars: the `variaveis` of the phase `execucao`; program: the `programa` event (or null).
  constructor(vars, program) {
    this.vars = vars.map((v) => ({ nome: v.nome, tipo: v.tipo }));
    this.byName = new Map(this.vars.map((v, i) => [v.nome, i]));
    this.texts = [];
    this.textIds = new Map();
    this.start = Uint32Array.from(vars.map((v) => this.intern(v.valor)));
    this.program = program;
    this.commands = new Map();  // id -> {linha, comando, texto, loop: id of the innermost loop}
    if (program) this.index(program.comandos, 0);
    this.n = 0;
    this.line = new Int32Array(1024);
    this.id = new Int32Array(1024);
    this.kind = new Uint8Array(1024);  // the command's code; 0: a kind unknown here
    this.otherKinds = new Map();       // step index -> the name of a kind unknown here
    this.test = new Int8Array(1024);  // -1 no test, 0 false, 1 true
    this.setEnd = new Uint32Array(1024);  // assignments up to and including each step
    this.setVar = new Uint32Array(1024);
    this.setVal = new Uint32Array(1024);
    this.sets = 0;
    this.outEnd = new Uint32Array(1024);  // console pieces up to and including each step
    this.pieces = [];
    this.consoleChars = 0;
    this.consoleCut = false;
    this.answers = [];  // every line read, in order: the LEIA answers to replay
    this.texto = new Map();  // line -> command text, for steps of programs without "programa"
    this.snapshots = [this.start.slice()];
    this.current = this.start.slice();
    this.full = false;       // recording stopped at a limit of this page
    this.exhausted = false;  // the interpreter's step limit was reached
    this.taken = 0;          // steps carried out, from "fim"
  }

  index(list, loop) {
    for (const c of list || []) {
      this.commands.set(c.id, { linha: c.linha, comando: c.comando, texto: c.texto, loop });
      const inner = LOOPS.has(c.comando) ? c.id : loop;
      this.index(c.corpo, inner);
      this.index(c.entao, loop);
      this.index(c.senao, loop);
    }
  }

  intern(text) {
    let id = this.textIds.get(text);
    if (id === undefined) {
      id = this.texts.length;
      this.texts.push(text);
      this.textIds.set(text, id);
    }
    return id;
  }

  get length() { return this.n; }

  // The recording as plain data for postMessage, its arrays cut to size (transferable).
  export() {
    const cut = (a, n) => a.slice(0, n);
    const data = {
      vars: this.vars, texts: this.texts, start: this.start, program: this.program, n: this.n,
      line: cut(this.line, this.n), id: cut(this.id, this.n), kind: cut(this.kind, this.n), test: cut(this.test, this.n),
      setEnd: cut(this.setEnd, this.n), setVar: cut(this.setVar, this.sets), setVal: cut(this.setVal, this.sets),
      sets: this.sets, outEnd: cut(this.outEnd, this.n), pieces: this.pieces, consoleChars: this.consoleChars,
      consoleCut: this.consoleCut, answers: this.answers, texto: [...this.texto], otherKinds: [...this.otherKinds],
      snapshots: this.snapshots,
      full: this.full, exhausted: this.exhausted, taken: this.taken, saida: this.saida || 0,
    };
    const transfer = [data.line, data.id, data.kind, data.test, data.setEnd, data.setVar, data.setVal, data.outEnd,
      ...data.snapshots].map((a) => a.buffer);
    return { data, transfer };
  }

  static from(data) {
    const r = Object.assign(Object.create(Recording.prototype), data);
    r.byName = new Map(r.vars.map((v, i) => [v.nome, i]));
    r.textIds = null;  // a received recording is read, never added to
    r.texto = new Map(data.texto);
    r.otherKinds = new Map(data.otherKinds);
    r.commands = new Map();
    if (r.program) r.index(r.program.comandos, 0);
    return r;
  }

  // One `passo` event; false once the recording is full.
  add(e) {
    if (this.full) return false;
    if (this.n >= STEP_LIMIT || this.texts.length >= VALUE_LIMIT) {
      this.full = true;
      return false;
    }
    const k = this.n;
    if (k === this.line.length) {
      const m = k * 2;
      for (const f of ['line', 'id', 'kind', 'test', 'setEnd', 'outEnd']) this[f] = grow(this[f], m);
    }
    this.line[k] = e.linha;
    this.id[k] = e.id || 0;
    if (!e.id && e.texto) this.texto.set(e.linha + ':' + e.comando, e.texto);
    const known = commandOfStep(e.comando);
    this.kind[k] = known ? known.code : 0;
    if (!known) this.otherKinds.set(k, String(e.comando));
    this.test[k] = e.teste === true ? 1 : e.teste === false ? 0 : -1;
    for (const a of e.atribuiu || []) {
      const v = this.byName.get(a.nome);
      if (v === undefined) continue;
      if (this.sets === this.setVar.length) {
        this.setVar = grow(this.setVar, this.sets * 2);
        this.setVal = grow(this.setVal, this.sets * 2);
      }
      const t = this.intern(a.valor);
      this.setVar[this.sets] = v;
      this.setVal[this.sets] = t;
      this.sets++;
      this.current[v] = t;
    }
    this.setEnd[k] = this.sets;
    if (e.leu) this.answers.push(...e.leu);
    if (e.escreveu && !this.consoleCut) {
      const s = screenText(e.escreveu, e.leu || []);
      if (this.consoleChars + s.length > CONSOLE_LIMIT) this.consoleCut = true;
      else {
        this.pieces.push(s);
        this.consoleChars += s.length;
      }
    }
    this.outEnd[k] = this.pieces.length;
    this.n++;
    if (this.n % SNAPSHOT_EVERY === 0) this.snapshots.push(this.current.slice());
    return true;
  }

  // The value texts of every variable after step k (1-based; 0: before the first step).
  valuesAfter(k) {
    const s = Math.floor(k / SNAPSHOT_EVERY);
    const v = this.snapshots[s].slice();
    let from = s * SNAPSHOT_EVERY;
    let j = from === 0 ? 0 : this.setEnd[from - 1];
    for (; from < k; from++) {
      for (const end = this.setEnd[from]; j < end; j++) v[this.setVar[j]] = this.setVal[j];
    }
    return Array.from(v, (t) => this.texts[t]);
  }

  // The variables the step k assigned (indexes).
  assigned(k) {
    const out = [];
    for (let j = k > 1 ? this.setEnd[k - 2] : 0; j < this.setEnd[k - 1]; j++) out.push(this.setVar[j]);
    return out;
  }

  step(k) {
    const i = k - 1;
    const id = this.id[i];
    const c = id ? this.commands.get(id) : null;
    const known = commandOfCode(this.kind[i]);
    const comando = known ? known.step : this.otherKinds.get(i);
    return {
      n: k, linha: this.line[i], id, comando,
      texto: c ? (known === BREAK ? BREAK.word : c.texto) : this.texto.get(this.line[i] + ':' + comando) || '',
      teste: this.test[i] < 0 ? null : this.test[i] === 1,
    };
  }

  // The console's text after step k, its last `limit` characters at most.
  consoleAfter(k, limit = 20000) {
    const end = k > 0 ? this.outEnd[k - 1] : 0;
    const parts = [];
    let size = 0;
    for (let p = end - 1; p >= 0 && size < limit; p--) {
      parts.push(this.pieces[p]);
      size += this.pieces[p].length;
    }
    const text = parts.reverse().join('');
    return text.length > limit ? text.slice(text.length - limit) : text;
  }

  // The innermost loop that step k is part of (its own command when it is a loop's test).
  loopOf(k) {
    const id = this.id[k - 1];
    if (!id) return 0;
    const c = this.commands.get(id);
    return LOOPS.has(c.comando) ? id : c.loop;
  }

  // The next (dir 1) or previous (dir -1) step, from k, for which `want(i)` holds (i 0-based).
  find(k, dir, want) {
    for (let i = k - 1 + dir; i >= 0 && i < this.n; i += dir) if (want(i)) return i + 1;
    return 0;
  }

  // The step of the next or previous pass of the current loop: its next or previous test.
  pass(k, dir) {
    const loop = this.loopOf(k);
    if (!loop) return 0;
    return this.find(k, dir, (i) => this.id[i] === loop);
  }
}
