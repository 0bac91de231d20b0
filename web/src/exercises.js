// Exercises that check themselves. An exercise is one Markdown file: the statement, and the
// case files of docs/casos.md each in a fenced block named by the file's name
// (```n1.entrada, ```n1.saida, ```n1.saida2, ```n1.caso), or a model solution in a block
// ```modelo.alg that gives the expected output of every case. "Verificar" runs every case in a
// worker and judges it by the rules and in the words of `alg corrige`.

const BLOCK = /^```([^\s`]+)[ \t]*\n([\s\S]*?)^```[ \t]*$/gm;

// The exercise of a file's text: {title, statement (Markdown), cases, model}.
export function parseExercise(text) {
  text = text.replace(/\r\n/g, '\n');
  const files = new Map();
  const statement = text.replace(BLOCK, (all, name, body) => {
    files.set(name, body);
    return '';
  }).replace(/\n{3,}/g, '\n\n').trim();
  const title = /^#\s+(.+)$/m.exec(statement)?.[1] ?? 'Exercício';
  const names = [...files.keys()].filter((f) => f.endsWith('.entrada')).map((f) => f.slice(0, -8))
    .sort((a, b) => a.localeCompare(b, 'pt-BR', { numeric: true }));
  const cases = names.map((name) => {
    let input = files.get(name + '.entrada');
    if (input !== '' && !input.endsWith('\n')) input += '\n';
    const outputs = [];
    if (files.has(name + '.saida')) outputs.push(files.get(name + '.saida'));
    for (let i = 2; files.has(`${name}.saida${i}`); i++) outputs.push(files.get(`${name}.saida${i}`));
    return { name, input, outputs, options: caseOptions(files.get(name + '.caso') ?? '', name) };
  });
  const model = files.get('modelo.alg') ?? null;
  for (const c of cases) {
    if (c.outputs.length === 0 && model == null) throw new Error(`o caso ${c.name} não tem o arquivo ${c.name}.saida`);
  }
  if (cases.length === 0) throw new Error('nenhum caso no exercício (blocos NOME.entrada e NOME.saida)');
  return { title, statement, cases, model };
}

function caseOptions(text, name) {
  const o = { rule: 'exata', tolerance: 0, seconds: 5, message: '', hidden: false };
  text.split('\n').forEach((line, i) => {
    if (line.trim() === '' || line.trim().startsWith('#')) return;
    const m = /^\s*([a-z]+)\s*:\s*(.*?)\s*$/.exec(line);
    const bad = () => new Error(`${name}.caso, linha ${i + 1}: “${line.trim()}” não é uma opção válida`);
    if (!m) throw bad();
    const [, key, value] = m;
    const num = (v) => Number(v.replace(',', '.'));
    if (key === 'regra') {
      const r = /^(exata|flexivel|palavras|regex|numeros)(?:\s+([0-9]+(?:[.,][0-9]+)?))?$/.exec(value);
      if (!r || (r[2] && r[1] !== 'numeros')) throw bad();
      o.rule = r[1];
      o.tolerance = r[2] ? num(r[2]) : 0;
    } else if (key === 'tempo') {
      if (!(num(value) > 0)) throw bad();
      o.seconds = num(value);
    } else if (key === 'mensagem') {
      o.message = value;
    } else if (key === 'oculto') {
      if (!['sim', 'nao', 'não'].includes(value)) throw bad();
      o.hidden = value === 'sim';
    } else if (key === 'peso' || key === 'parcial') {
      // the weight and the partial credit count for a grade, which the page does not give
    } else {
      throw bad();
    }
  });
  return o;
}

// ---- Comparison, as `alg corrige` does it ----

// The marks of a read ("?" and a backspace, "(S,N)" before it) as a case file may write them.
const handMarks = (s) => s.replace(/«\?»/g, '?\b').replace(/\?\u2408/g, '?\b');
const hasMarks = (s) => /\?\x08/.test(handMarks(s));
const noMarks = (s) => s.replace(/\(S,N\)\?\x08/g, '').replace(/\?\x08/g, '');

function flexible(s) {
  let out = noMarks(s).split('\n').map((line) => {
    for (;;) {
      if (line.startsWith('(S,N)?')) line = line.slice(6);
      else if (line.startsWith('?')) line = line.slice(1);
      else break;
    }
    return line.replace(/[ \t\r\b]+$/, '').toLocaleLowerCase('pt-BR');
  }).join('\n');
  if (!out.endsWith('\n')) out += '\n';
  out = out.replace(/\n+$/, '\n');
  return out === '\n' ? '' : out;
}

const words = (s) => s.split(/[ \t\n]+/).filter(Boolean);
const NUMBER = /(?<![0-9])-?[0-9]+(?:[.,][0-9]+)?|[0-9]+(?:[.,][0-9]+)?/g;

function sameWithNumbers(got, want, tolerance) {
  const g = words(got);
  const w = words(want);
  if (g.length !== w.length) return false;
  return g.every((word, i) => {
    const gn = word.match(NUMBER) ?? [];
    const wn = w[i].match(NUMBER) ?? [];
    if (word.replace(NUMBER, '#') !== w[i].replace(NUMBER, '#') || gn.length !== wn.length) return false;
    return gn.every((n, k) => Math.abs(Number(n.replace(',', '.')) - Number(wn[k].replace(',', '.'))) <= tolerance + 1e-12);
  });
}

// Whether the program's output `got` (text) matches the accepted output `want`; with the two
// texts as compared, for the difference.
function matches(got, want, o) {
  want = handMarks(want);
  switch (o.rule) {
    case 'flexivel': {
      const [g, w] = [flexible(got), flexible(want)];
      return { ok: g === w, got: g, want: w };
    }
    case 'numeros':
      return { ok: sameWithNumbers(noMarks(got), noMarks(want), o.tolerance), got: noMarks(got), want: noMarks(want) };
    case 'palavras':
      return { ok: words(noMarks(got)).join(' ') === words(noMarks(want)).join(' '), got: noMarks(got), want: noMarks(want) };
    case 'regex': {
      // The file's last line end matches the output's last one, if it has one (docs/casos.md).
      const lineEnd = want.endsWith('\n');
      const source = lineEnd ? want.slice(0, -1) : want;
      let ok = false;
      try {
        ok = new RegExp(`^(?:${source})${lineEnd ? '\n?' : ''}$`).test(noMarks(got));
      } catch { /* an expression that does not compile matches nothing */ }
      return { ok, got: noMarks(got), want: source };
    }
    default: {
      const g = hasMarks(want) ? got : noMarks(got);
      return { ok: g === want, got: g, want };
    }
  }
}

// A text made visible as the reports show it: the marks as «?», other controls as symbols.
export function visible(s) {
  return s.replace(/\?\x08/g, '«?»').replace(/\x08/g, '␈').replace(/\r/g, '␍').replace(/\t/g, '␉')
    .replace(/[\x00-\x1f\x7f]/g, (c) => `\\x${c.charCodeAt(0).toString(16).padStart(2, '0')}`);
}

// The first differing line and up to two after it.
export function shortDiff(expected, got) {
  const e = expected.split('\n');
  const g = got.split('\n');
  if (expected.endsWith('\n')) e.pop();
  if (got.endsWith('\n')) g.pop();
  let i = 0;
  while (i < e.length && i < g.length && e[i] === g[i]) i++;
  if (i === e.length && i === g.length) {
    return 'as linhas são iguais, mas ' + (expected.length > got.length ? 'falta a quebra de linha no fim' : 'sobra uma quebra de linha no fim');
  }
  const out = [];
  for (let k = i; k < i + 3 && (k < e.length || k < g.length); k++) {
    if (k < e.length && k < g.length && e[k] === g[k]) continue;
    out.push(`linha ${k + 1}:\n  esperado: ${k < e.length ? `"${visible(e[k])}"` : '(fim da saída)'}\n` +
      `  obtido:   ${k < g.length ? `"${visible(g[k])}"` : '(fim da saída)'}`);
  }
  return out.join('\n');
}

// The program's own output of a run, by the positions the event channel gives: from the start
// of the execution to the dump (or the run-time report, or the end).
export function programOutput(run) {
  const ev = run.events.split('\n').filter(Boolean).map((l) => {
    try {
      return JSON.parse(l);
    } catch {
      return {};
    }
  });
  const start = ev.find((e) => e.evento === 'fase' && e.fase === 'execucao');
  const report = ev.find((e) => e.evento === 'erro_execucao');
  const stop = ev.find((e) => e.evento === 'fase' && e.fase === 'dump') ?? report ?? ev.find((e) => e.evento === 'fim');
  const reading = ev.find((e) => e.evento === 'erro_leitura' || e.evento === 'erro_limite');
  const end = ev.find((e) => e.evento === 'fim');
  return {
    ran: Boolean(start),
    text: start && stop ? run.text(start.saida, stop.saida) : '',
    reading: reading?.mensagem ?? '',
    report: report ? { numero: report.numero, text: run.text(report.saida, end?.saida ?? undefined) } : null,
  };
}

export const HIDDEN_NOTE = 'Caso oculto: a entrada e a saída esperada não são mostradas.';

// Judges a case's run: {label, detail}. `run`: {status, timedOut, tooLong, events, text(from, to)}.
// A hidden case (`oculto: sim`) that failed shows only its verdict, the note and its message.
export function judge(c, run, options) {
  const v = judgeRun(c, run, options);
  if (!c.options.hidden || v.label === 'ok') return v;
  return { label: v.label, detail: HIDDEN_NOTE + (c.options.message ? '\n' + c.options.message : '') };
}

function judgeRun(c, run, { seconds, messages }) {
  if (run.timedOut) {
    return { label: 'tempo esgotado', detail: `mais de ${String(seconds).replace('.', ',')} s` };
  }
  if (run.tooLong) return { label: 'saída grande demais', detail: 'mais de 1048576 bytes' };
  const out = programOutput(run);
  if (run.status === 255) return { label: 'erro interno', detail: visible(run.text(0).trimEnd().split('\n').pop() ?? '') };
  if (out.report) {
    const row = messages.find((m) => m.tipo === 'execucao' && m.codigo === String(out.report.numero));
    const line = visible(out.report.text.replace(/\n$/, '').split('\n').pop());
    return { label: 'erro de execução', detail: line + (row ? ' — ' + row.significado : '') };
  }
  if (!out.ran || run.status === 1) return { label: 'rejeitado', detail: visible(out.reading) };
  let first = null;
  for (const want of c.outputs) {
    const m = matches(out.text, want, c.options);
    if (m.ok) return { label: 'ok', detail: '' };
    first ??= m;
  }
  const diff = c.options.rule === 'regex'
    ? `a saída não casa com a expressão esperada\n  obtido: "${visible(first.got)}"` : shortDiff(first.want, first.got);
  return { label: 'saída diferente', detail: diff + (c.options.message ? '\n' + c.options.message : '') };
}
