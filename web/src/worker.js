// One run of one program, in a Web Worker. The page builds this worker from the module's
// loader (which defines createAlgexec or createAlgexecLite) followed by this file, and sends:
//   {type: 'start', wasm: WebAssembly.Module, files: [{name, bytes} or {name, dir: true}]}
//     with `steps`: N, the run is in step mode on the event channel (at most N steps written)
//   {type: 'line', bytes}            one typed line, code page 850, its line feed included
// It answers:
//   {type: 'out', bytes, omitted}    console output, code page 850, in batches; omitted: bytes
//                                    left out before these (a program writing without end)
//   {type: 'read'}                   the program waits for a line
//   {type: 'exit', status, dump}     the run ended; dump is PROG.DMP's bytes or null
//   {type: 'crash', message}         the module failed in a way the program cannot report
//   {type: 'gravando', steps}        step mode: the steps recorded so far (now and then)
//   {type: 'gravacao', data}         step mode: the whole recording (recording.js), before 'exit'

import { Recording } from './recording.js';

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

// The event channel: a device of the module's file system whose writes arrive here; complete
// lines are passed on in batches with the output.
const CHANNEL_LINES = 4096;
let channelText = '';
let channelLines = [];
const channelDecoder = new TextDecoder();

function channelWrite(bytes) {
  channelText += channelDecoder.decode(bytes, { stream: true });
  let nl;
  while ((nl = channelText.indexOf('\n')) >= 0) {
    channelLines.push(channelText.slice(0, nl));
    channelText = channelText.slice(nl + 1);
    if (channelLines.length >= CHANNEL_LINES) flushChannel();
  }
}

// The run is recorded here, so that the page stays free while millions of steps come.
let recording = null;
let recordVars = [];
let recordSaida = 0;
let exhausted = false;
let lastProgress = 0;

function flushChannel() {
  for (const line of channelLines) {
    let e;
    try { e = JSON.parse(line); } catch { continue; }
    if (e.evento === 'passo') {
      if (recording) recording.add(e);
    } else if (e.evento === 'fase' && e.fase === 'execucao') {
      recordVars = e.variaveis || [];
      recordSaida = e.saida || 0;
      recording = new Recording(recordVars, null);
    } else if (e.evento === 'programa') {
      recording = new Recording(recordVars, e);
    } else if (e.evento === 'passos_esgotados') {
      exhausted = true;
    } else if (e.evento === 'fim' && recording) {
      recording.taken = e.passos || 0;
    }
  }
  channelLines = [];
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

function openChannel(steps) {
  const FS = mod.FS;
  const dev = FS.makedev(64, 0);
  FS.registerDevice(dev, {
    open() {},
    close() {},
    read() { return 0; },
    write(stream, buffer, offset, length) {
      channelWrite(buffer.subarray(offset, offset + length));
      return length;
    },
  });
  FS.mkdev('/dev/eventos', dev);
  const stream = FS.open('/dev/eventos', 'w');
  if (stream.fd !== CHANNEL_FD) throw new Error(`the channel opened as descriptor ${stream.fd}, not ${CHANNEL_FD}`);
}

// The environment is read when the module starts: the variables are set before (preRun), the
// descriptor they name is opened after the module's own files.
const CHANNEL_FD = 3;
function channelEnvironment(steps) {
  return (m) => {
    m.ENV.ALGEXEC_EVENTOS = String(CHANNEL_FD);
    m.ENV.ALGEXEC_PASSOS = String(steps);
  };
}

function consoleRead(deliver) {
  flushChannel();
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
  if (ended) return;
  ended = true;
  flushChannel();
  sendRecording();
  flush();
  let dump = null;
  try {
    dump = mod.FS.readFile('/run/PROG.DMP');
  } catch (e) {
    dump = null;
  }
  postMessage({ type: 'exit', status, dump }, dump ? [dump.buffer] : []);
}

function fail(e) {
  if (e && e.name === 'ExitStatus') {
    finish(e.status);
    return;
  }
  if (ended) return;
  ended = true;
  flushChannel();
  sendRecording();
  flush();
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
      preRun: msg.steps != null ? [channelEnvironment(msg.steps)] : [],
      print: () => {},
      printErr: () => {},
      consoleWrite,
      consoleRead,
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(msg.wasm, imports).then((instance) => done(instance));
        return {};
      },
    });
    mod.FS.mkdir('/run');
    for (const f of msg.files) {
      if (f.dir) mod.FS.mkdir('/run/' + f.name);
      else mod.FS.writeFile('/run/' + f.name, f.bytes);
    }
    mod.FS.chdir('/run');
    if (msg.steps != null) openChannel(msg.steps);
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
