// One run of one program, in a Web Worker. The page builds this worker from the module's
// loader (which defines createAlgexec or createAlgexecLite) followed by this file, and sends:
//   {type: 'start', wasm: WebAssembly.Module, files: [{name, bytes} or {name, dir: true}],
//    check: null or {name, source, lite}}
//     with `steps`: N, the run is in step mode (at most N steps), recorded here
//   {type: 'line', bytes}            one typed line, code page 850, its line feed included
// With `check`, the program is only read: the file prompt is answered with `name`, and the
// run stops where the program would start (or wait for a line); the answer is
//   {type: 'checked', events, diagnosis}   the event channel's lines, the diagnosis (JSON)
//                                          of the first reading error, or null when none
// It answers:
//   {type: 'out', bytes, omitted}    console output, code page 850, in batches; omitted: bytes
//                                    left out before these (a program writing without end)
//   {type: 'read'}                   the program waits for a line
//   {type: 'exit', status, dump, events}  the run ended; dump is PROG.DMP's bytes or null,
//                                    events the text of the event channel (docs/eventos.md)
//   {type: 'crash', message}         the module failed in a way the program cannot report
//   {type: 'gravando', steps}        step mode: the steps recorded so far (now and then)
//   {type: 'gravacao', data}         step mode: the whole recording (recording.js), before
//                                    'exit' or 'crash'; its steps are not in `events`

const BATCH_BYTES = 1 << 16;
const BATCH_MS = 40;

let pending = [];
let pendingBytes = 0;
let lastPost = 0;
let waiting = null;
const typed = [];

function flush() {
  if (pendingBytes === 0) return;
  const all = new Uint8Array(pendingBytes);
  let at = 0;
  for (const p of pending) {
    all.set(p, at);
    at += p.length;
  }
  pending = [];
  pendingBytes = 0;
  lastPost = performance.now();
  postMessage({ type: 'out', bytes: all, omitted }, [all.buffer]);
  omitted = 0;
}

// A program that writes without end must not flood the page: past FLOOD_BYTES in one second
// only the newest KEEP_BYTES of each batch are passed on (the page's scroll-back is bounded
// anyway), and the page is told how much was left out.
const FLOOD_BYTES = 1 << 20;
const KEEP_BYTES = 1 << 14;
const FLOOD_MS = 100;
let windowStart = 0;
let windowBytes = 0;
let omitted = 0;
const EAGER_POSTS = 2000;  // writes a second passed on one by one
let postsInWindow = 0;

function consoleWrite(bytes) {
  if (checking) return;  // a check shows nothing
  const now = performance.now();
  if (now - windowStart >= 1000) {
    windowStart = now;
    windowBytes = 0;
    postsInWindow = 0;
  }
  windowBytes += bytes.length;
  pending.push(bytes);
  pendingBytes += bytes.length;
  if (windowBytes > FLOOD_BYTES) {
    while (pendingBytes - pending[0].length >= KEEP_BYTES) {
      omitted += pending[0].length;
      pendingBytes -= pending.shift().length;
    }
    if (now - lastPost >= FLOOD_MS) flush();
    return;
  }
  // A program that writes now and then has each write passed on at once: a silent
  // computation after it must not hide what was written before, and Stop must not lose it.
  // Only a program writing many times a second is batched.
  postsInWindow++;
  if (postsInWindow <= EAGER_POSTS || pendingBytes >= BATCH_BYTES || now - lastPost >= BATCH_MS) flush();
}

import { Recording } from './recording.js';

// Step mode: the run is recorded here, so that the page stays free while millions of steps
// come; only the steps' lines are left out of `events`, which stays small.
let stepping = false;
let recording = null;
let recordVars = [];
let recordSaida = 0;
let exhausted = false;
let lastProgress = 0;

function recordLine(line) {
  if (line.startsWith('{"evento":"passo"')) {
    if (recording) recording.add(JSON.parse(line));
    return true;
  }
  const e = JSON.parse(line);
  if (e.evento === 'fase' && e.fase === 'execucao') {
    recordVars = e.variaveis || [];
    recordSaida = e.saida || 0;
    recording = new Recording(recordVars, null);
  } else if (e.evento === 'programa') {
    recording = new Recording(recordVars, e);
    return true;
  } else if (e.evento === 'passos_esgotados') {
    exhausted = true;
  } else if (e.evento === 'fim' && recording) {
    recording.taken = e.passos || 0;
  }
  return false;
}

function progress() {
  const now = performance.now();
  if (recording && now - lastProgress > 100) {
    lastProgress = now;
    postMessage({ type: 'gravando', steps: recording.length });
  }
}

function sendRecording() {
  if (!recording) return;
  recording.exhausted = exhausted || recording.full;
  recording.saida = recordSaida;
  const { data, transfer } = recording.export();
  recording = null;
  postMessage({ type: 'gravacao', data }, transfer);
}

// The event channel: descriptor 3 is a device that keeps what the interpreter writes to it.
const events = [];
let eventText = '';
const decoder = new TextDecoder();
let checking = null;
let reads = 0;
const STOP_CHECK = { stopCheck: true };

function openEvents(FS) {
  const dev = FS.makedev(64, 0);
  FS.registerDevice(dev, {
    open() {},
    close() {},
    read() { return 0; },
    write(stream, buffer, offset, length) {
      eventText += decoder.decode(buffer.subarray(offset, offset + length), { stream: true });
      let nl;
      while ((nl = eventText.indexOf('\n')) >= 0) {
        const line = eventText.slice(0, nl);
        eventText = eventText.slice(nl + 1);
        if (!stepping || !recordLine(line)) events.push(line);
        // Only read, never run: the program was accepted.
        if (checking && line.includes('"fase":"execucao"')) throw STOP_CHECK;
      }
      if (stepping) progress();
      return length;
    },
  });
  FS.mkdev('/eventos', dev);
  const stream = FS.open('/eventos', 'w');
  if (stream.fd !== 3) throw new Error(`the event channel got descriptor ${stream.fd}`);
}

function endCheck() {
  if (ended) return;
  ended = true;
  let diagnosis = null;
  const first = events.find((l) => /^\{"evento":"erro_/.test(l));
  if (first) {
    try {
      diagnosis = JSON.parse(mod.ccall('alg_diagnose', 'string', ['string', 'number', 'string'],
        [checking.source, checking.lite ? 1 : 0, first]));
    } catch (e) {
      diagnosis = { erro: String(e && e.message ? e.message : e) };
    }
  }
  // "Formatar" asks for the formatted program too, only of a program read without error: the
  // formatter never changes what the interpreter says of a program.
  let formatted = null;
  if (checking.format && !first) {
    try {
      formatted = JSON.parse(mod.ccall('alg_format', 'string', ['string', 'number'],
        [checking.source, checking.lite ? 1 : 0]));
    } catch (e) {
      formatted = { erro: String(e && e.message ? e.message : e) };
    }
  }
  postMessage({ type: 'checked', events, diagnosis, formatted });
}

function consoleRead(deliver) {
  if (checking) {
    // The file prompt gets the name; any later read means the program is running.
    if (reads++ === 0) Promise.resolve().then(() => resume(deliver, checking.nameBytes));
    else endCheck();
    return;
  }
  flush();
  if (typed.length > 0) {
    const line = typed.shift();
    Promise.resolve().then(() => resume(deliver, line));
  } else {
    waiting = deliver;
    postMessage({ type: 'read' });
  }
}

let mod = null;
let ended = false;

function finish(status) {
  if (checking) {
    endCheck();
    return;
  }
  if (ended) return;
  ended = true;
  flush();
  sendRecording();
  let dump = null;
  try {
    dump = mod.FS.readFile('/run/PROG.DMP');
  } catch (e) {
    dump = null;
  }
  postMessage({ type: 'exit', status, dump, events: events.join('\n') + (events.length ? '\n' : '') },
    dump ? [dump.buffer] : []);
}

function fail(e) {
  if (checking) {
    endCheck();
    return;
  }
  if (e && e.name === 'ExitStatus') {
    finish(e.status);
    return;
  }
  if (ended) return;
  ended = true;
  flush();
  sendRecording();
  postMessage({ type: 'crash', message: String(e && e.message ? e.message : e) });
}

function resume(deliver, line) {
  try {
    deliver(line);
  } catch (e) {
    fail(e);
  }
}

async function start(msg) {
  const factory = self.createAlgexec || self.createAlgexecLite;
  try {
    mod = await factory({
      noInitialRun: true,
      // The environment is read when the module starts, before the descriptor is opened.
      preRun: [(m) => {
        m.ENV.ALGEXEC_EVENTOS = '3';
        if (msg.steps != null) m.ENV.ALGEXEC_PASSOS = String(msg.steps);
      }],
      print: () => {},
      printErr: () => {},
      consoleWrite,
      consoleRead,
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(msg.wasm, imports).then((instance) => done(instance));
        return {};
      },
    });
    stepping = msg.steps != null;
    openEvents(mod.FS);
    if (msg.check) checking = { ...msg.check, nameBytes: msg.check.nameBytes };
    mod.FS.mkdir('/run');
    for (const f of msg.files) {
      if (f.dir) mod.FS.mkdir('/run/' + f.name);
      else mod.FS.writeFile('/run/' + f.name, f.bytes);
    }
    mod.FS.chdir('/run');
  } catch (e) {
    fail(e);
    return;
  }
  let result;
  try {
    result = mod.ccall('main', 'number', [], [], { async: true });
  } catch (e) {
    fail(e);
    return;
  }
  Promise.resolve(result).then((status) => finish(status), (e) => fail(e));
}

self.onmessage = (ev) => {
  const msg = ev.data;
  if (msg.type === 'start') {
    start(msg);
  } else if (msg.type === 'line') {
    if (waiting) {
      const deliver = waiting;
      waiting = null;
      resume(deliver, msg.bytes);
    } else {
      typed.push(msg.bytes);
    }
  }
};
