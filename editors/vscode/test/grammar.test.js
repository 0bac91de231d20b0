// The generated TextMate grammars under the tokenizer VS Code uses (vscode-textmate with the
// Oniguruma engine): hand-picked lines with the scopes each piece must get, in both dialects,
// and every example, whose pieces (as a plain scan of the language's lexical rules reads
// them) must get the scope of their kind.
// Usage: node test/grammar.test.js EDITORS_DIR LANGUAGE_JSON EXAMPLES_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const [editorsDir, languageJson, examplesDir] = process.argv.slice(2);
if (!examplesDir) {
  console.error('usage: node test/grammar.test.js EDITORS_DIR LANGUAGE_JSON EXAMPLES_DIR');
  process.exit(2);
}
const lang = JSON.parse(fs.readFileSync(languageJson, 'utf8'));
let failures = 0;
const fail = (text) => {
  failures++;
  console.log(text);
};

async function grammars() {
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const files = { 'source.alg': 'alg.tmLanguage.json', 'source.alg-reduzido': 'alg-reduzido.tmLanguage.json' };
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async (scope) => {
      const file = path.join(editorsDir, files[scope]);
      return vsctm.parseRawGrammar(fs.readFileSync(file, 'utf8'), file);
    },
  });
  return { full: await registry.loadGrammar('source.alg'), lite: await registry.loadGrammar('source.alg-reduzido') };
}

// The scopes of every character of LINES, line by line, through the grammar (innermost last).
function allScopesOf(grammar, lines) {
  let stack = vsctm.INITIAL;
  return lines.map((line) => {
    const r = grammar.tokenizeLine(line, stack);
    stack = r.ruleStack;
    const at = new Array(line.length).fill([]);
    for (const t of r.tokens)
      for (let i = t.startIndex; i < Math.min(t.endIndex, line.length); i++) at[i] = t.scopes;
    return at;
  });
}

// The innermost scope of every character of LINES.
function scopesOf(grammar, lines) {
  let stack = vsctm.INITIAL;
  return lines.map((line) => {
    const r = grammar.tokenizeLine(line, stack);
    stack = r.ruleStack;
    const at = new Array(line.length).fill('');
    for (const t of r.tokens)
      for (let i = t.startIndex; i < Math.min(t.endIndex, line.length); i++) at[i] = t.scopes[t.scopes.length - 1];
    return at;
  });
}

// ---- hand-picked lines: [dialect, lines, [line, text, its n-th occurrence on the line, scope]]

const kw = 'keyword.control.alg', other = 'keyword.other.alg', name = 'variable.other.alg';
const type = 'storage.type.alg', opWord = 'keyword.operator.word.alg', op = 'keyword.operator.alg';
const assign = 'keyword.operator.assignment.alg', num = 'constant.numeric.alg';
const str = 'string.quoted.double.alg', esc = 'constant.character.escape.alg', com = 'comment.block.alg';
const unused = 'invalid.illegal.reserved.alg';

const cases = [
  ['full', ['PARA I DE 1 ATE 10 PASSO 2'],
    [[0, 'PARA', 0, kw], [0, 'I', 0, name], [0, 'DE', 0, other], [0, '1', 0, num], [0, 'ATE', 0, other],
     [0, '10', 0, num], [0, 'PASSO', 0, other], [0, '2', 0, num]]],
  ['lite', ['PARA I DE 1 ATE 10 PASSO 2', 'FIM_PARA <- ENQUANTO'],
    [[0, 'PARA', 0, name], [0, 'DE', 0, other], [0, 'ATE', 0, name], [0, 'PASSO', 0, name],
     [1, 'FIM_PARA', 0, name], [1, 'ENQUANTO', 0, unused]]],
  ['full', ['fim_para enquanto Fim_Enquanto ATE_QUE'],
    [[0, 'fim_para', 0, kw], [0, 'enquanto', 0, kw], [0, 'Fim_Enquanto', 0, kw], [0, 'ATE_QUE', 0, kw]]],
  ['lite', ['ATE_QUE X', 'REPITA'], [[0, 'ATE_QUE', 0, kw], [1, 'REPITA', 0, kw]]],
  ['full', ['se x <> 1 e nao y ou z xor w entao'],
    [[0, 'se', 0, kw], [0, 'x', 0, name], [0, '<>', 0, op], [0, 'e', 1, opWord], [0, 'nao', 0, opWord],
     [0, 'ou', 0, opWord], [0, 'xor', 0, opWord], [0, 'entao', 0, other]]],
  ['full', ['A<-B<>C<=D>=E+F*G/H-I=J<K>L'],
    [[0, '<-', 0, assign], [0, '<>', 0, op], [0, '<=', 0, op], [0, '>=', 0, op], [0, '+', 0, op],
     [0, '*', 0, op], [0, '/', 0, op], [0, '-', 1, op], [0, '=', 2, op], [0, '<', 3, op], [0, '>', 2, op],
     [0, 'D', 0, name]]],
  ['full', ['DECLARE A, B NUMERICO', 'C REAL', 'D LITERAL[10]', 'E LOGICO', 'F ARQUIVO DE LITERAL'],
    [[0, 'DECLARE', 0, other], [0, 'NUMERICO', 0, type], [1, 'REAL', 0, type], [2, 'LITERAL', 0, type],
     [2, '10', 0, num], [3, 'LOGICO', 0, type], [4, 'ARQUIVO', 0, type], [4, 'DE', 0, other]]],
  ['full', ['X1 <- 3.14 + _Y2', 'LOG <- SENAO_SE', 'ENQUANTOS <- LOGICOS'],
    [[0, 'X1', 0, name], [0, '3.14', 0, num], [0, '_Y2', 0, name], [1, 'LOG', 0, unused],
     [1, 'SENAO_SE', 0, unused], [2, 'ENQUANTOS', 0, name], [2, 'LOGICOS', 0, name]]],
  ['full', ['ESCREVA "Diga ""SE"" \\n", X { SE nada }'],
    [[0, 'ESCREVA', 0, kw], [0, 'Diga', 0, str], [0, '""', 0, esc], [0, 'SE', 0, str], [0, '\\n', 0, esc],
     [0, 'X', 0, name], [0, 'SE', 1, com], [0, '}', 0, com]]],
  ['full', ['X <- 1 { um comentário', 'PARA "ainda" nele', 'até aqui } ESCREVA X'],
    [[0, '1', 0, num], [0, 'um', 0, com], [1, 'PARA', 0, com], [1, '"ainda"', 0, com], [2, 'aqui', 0, com],
     [2, 'ESCREVA', 0, kw], [2, 'X', 0, name]]],
  ['full', ['(* abre assim', 'LEIA X }', 'LEIA Y', '{ e fecha *) LEIA Z'],
    [[0, 'abre', 0, com], [1, 'LEIA', 0, com], [1, '}', 0, com], [2, 'LEIA', 0, kw], [2, 'Y', 0, name],
     [3, 'fecha', 0, com], [3, 'LEIA', 0, kw]]],
  ['lite', ['{ PARA', 'PARA }', 'PARA'], [[0, 'PARA', 0, com], [1, 'PARA', 0, com], [2, 'PARA', 0, name]]],
  ['full', ['ESCREVA "um texto', 'SE de duas linhas"', 'SE X ENTAO'],
    [[0, 'um', 0, str], [1, 'SE', 0, str], [1, 'linhas', 0, str], [2, 'SE', 0, kw], [2, 'ENTAO', 0, other]]],
];

function nth(line, text, n) {
  let at = -1;
  for (let i = 0; i <= n; i++) {
    at = line.indexOf(text, at + 1);
    if (at < 0) return -1;
  }
  return at;
}

function checkCases(g) {
  for (const [dialect, lines, expected] of cases) {
    const scopes = allScopesOf(g[dialect], lines);
    for (const [row, text, n, scope] of expected) {
      const at = nth(lines[row], text, n);
      if (at < 0) throw new Error(`bad case: no ${text} in ${lines[row]}`);
      for (let i = at; i < at + text.length; i++) {
        // A name is a name alone; any other piece may sit inside its kind's scope (the quotes
        // of a text, the braces of a comment).
        const ok = scope === name ? scopes[row][i].at(-1) === name && scopes[row][i].length === 2
          : scopes[row][i].includes(scope);
        if (!ok) {
          fail(`${dialect}: "${lines[row]}": ${text} (${n + 1}.) at ${i}: ${scopes[row][i].join(' ') || '(none)'}, expected ${scope}`);
          break;
        }
      }
    }
  }
}

// ---- the examples: a plain scan by the language's lexical rules, and each piece's scope

function wordScopes(dialect) {
  const free = new Set(dialect === 'lite' ? lang.liteFreeWords : []);
  const unusedWords = new Set([...lang.unusedWords, ...(dialect === 'lite' ? lang.liteUnusedWords : [])]);
  const control = new Set(lang.commands.flatMap((c) => [c.word, ...c.closers]).filter(Boolean));
  const opWords = new Set(lang.operators.map((o) => o.spelling).filter((s) => /^[A-Z_]+$/.test(s)));
  const types = new Set(lang.typeWords);
  const scopes = new Map();
  for (const w of lang.reservedWords) {
    if (free.has(w)) continue;
    scopes.set(w, unusedWords.has(w) ? unused : control.has(w) ? kw : opWords.has(w) ? opWord
      : types.has(w) ? type : other);
  }
  return scopes;
}

// Pieces of a source: [kind, start, end] over the whole text (lines joined by "\n").
function scan(text) {
  const pieces = [];
  const symbols = lang.symbols.flatMap((s) => s.spellings).sort((a, b) => b.length - a.length);
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    let m;
    const rest = text.slice(i);
    if (c === '{' || rest.startsWith('(*')) {
      const close = /\}|\*\)/g;
      close.lastIndex = c === '{' ? 1 : 2;
      const e = close.exec(rest);
      const end = e ? i + e.index + e[0].length : text.length;
      pieces.push(['comment', i, end]);
      i = end;
    } else if (c === '"') {
      const e = /^"(?:[^"]|"")*"/.exec(rest);
      if (!e) throw new Error('an example with an unclosed text');
      pieces.push(['text', i, i + e[0].length]);
      i += e[0].length;
    } else if ((m = /^[0-9]+(?:\.[0-9]+)?/.exec(rest))) {
      pieces.push(['number', i, i + m[0].length]);
      i += m[0].length;
    } else if ((m = /^[A-Za-z_][A-Za-z0-9_]*/.exec(rest))) {
      pieces.push(['word', i, i + m[0].length]);
      i += m[0].length;
    } else if ((m = symbols.find((s) => rest.startsWith(s)))) {
      pieces.push(['symbol', i, i + m.length]);
      i += m.length;
    } else {
      i++;
    }
  }
  return pieces;
}

function checkExamples(g) {
  const operatorSymbols = new Set(lang.operators.map((o) => o.spelling));
  const assignSymbols = new Set(lang.symbols.filter((s) => s.token === 'ASSIGN').flatMap((s) => s.spellings));
  const files = fs.readdirSync(examplesDir).filter((f) => f.endsWith('.alg')).sort();
  if (files.length === 0) fail(`no examples in ${examplesDir}`);
  const seen = new Set();
  for (const file of files) {
    // The examples are in code page 850; its letters beyond ASCII stand only in texts and
    // comments, where any one character of each byte serves.
    const text = fs.readFileSync(path.join(examplesDir, file), 'latin1').replace(/\r/g, '');
    const lines = text.split('\n');
    const starts = [];
    let offset = 0;
    for (const l of lines) {
      starts.push(offset);
      offset += l.length + 1;
    }
    const where = (pos) => {
      let row = starts.length - 1;
      while (starts[row] > pos) row--;
      return [row, pos - starts[row]];
    };
    const dialects = /\b(PARA|ENQUANTO)\b/i.test(text.replace(/\{[^}]*\}|\(\*[\s\S]*?\*\)|"(?:[^"]|"")*"/g, ''))
      ? ['full'] : ['full', 'lite'];
    for (const dialect of dialects) {
      const words = wordScopes(dialect);
      const scopes = scopesOf(g[dialect], lines);
      for (const [kind, start, end] of scan(text)) {
        const piece = text.slice(start, end);
        let want;
        if (kind === 'comment') want = [com, 'punctuation.definition.comment.begin.alg', 'punctuation.definition.comment.end.alg'];
        else if (kind === 'text') want = [str, esc, 'punctuation.definition.string.begin.alg', 'punctuation.definition.string.end.alg'];
        else if (kind === 'number') want = [num];
        else if (kind === 'word') want = [words.get(piece.toUpperCase()) || name];
        else want = [assignSymbols.has(piece) ? assign : operatorSymbols.has(piece) ? op : 'punctuation.other.alg'];
        seen.add(want[0]);
        for (let p = start; p < end; p++) {
          if (text[p] === '\n') continue;
          const [row, col] = where(p);
          if (!want.includes(scopes[row][col])) {
            fail(`${file} (${dialect}) line ${row + 1}, column ${col + 1}: ${JSON.stringify(piece)} has ` +
              `${scopes[row][col] || '(none)'}, expected ${want[0]}`);
            break;
          }
        }
      }
    }
  }
  // The examples hold every kind of piece but the unused words.
  for (const s of [kw, other, type, opWord, op, assign, num, str, com, name])
    if (!seen.has(s)) fail(`no example has a piece of ${s}`);
  return files.length;
}

grammars().then((g) => {
  checkCases(g);
  const n = checkExamples(g);
  if (failures) {
    console.log(`${failures} failure(s)`);
    process.exit(1);
  }
  console.log(`${cases.length} hand-picked cases and ${n} examples tokenized as expected`);
}, (e) => {
  console.error(e);
  process.exit(1);
});
