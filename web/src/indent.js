// Indentation of the editor: a line inside a block stands one step deeper than the line that
// opens the block; the words that close a block (and SENAO, SENAO_SE) go back to the
// indentation of the line that opened it, as soon as they are typed.
import { indentService, indentUnit, getIndentUnit } from '@codemirror/language';
import { EditorState } from '@codemirror/state';

// The first word of a line that opens a block, and the words that close it.
const OPENERS = {
  SE: ['FIM_SE'], ENQUANTO: ['FIM_ENQUANTO'], PARA: ['FIM_PARA'], REPITA: ['ATE_QUE', 'FIM_REPITA'],
  FUNCAO: ['FIM_FUNCAO'], SUB_ROTINA: ['FIM_SUBROTINA'], DECLARE: ['FIM_DECLARE'], ALGORITMO: ['FIM_ALGORITMO'],
};
// Blocks whose body is written at the same indentation as the block's own lines.
const FLAT = new Set(['ALGORITMO', 'DECLARE']);
const MIDDLE = { SENAO: 'SE', SENAO_SE: 'SE' };
const CLOSERS = {};
for (const [open, closes] of Object.entries(OPENERS)) for (const c of closes) CLOSERS[c] = open;

const firstWord = (text) => (/^\s*([A-Za-z_]+)/.exec(text)?.[1] ?? '').toUpperCase();
const leading = (text, tab) => {
  let n = 0;
  for (const ch of /^\s*/.exec(text)[0]) n = ch === '\t' ? n + tab - (n % tab) : n + 1;
  return n;
};

// The lines above `pos` (the context knows of a line break being made there), nearest first.
function* linesAbove(context, pos) {
  let at = context.lineAt(pos, 1).from - 1;
  while (at >= 0) {
    const line = context.lineAt(at, -1);
    yield line.text;
    at = line.from - 1;
  }
}

// The indentation (in columns) of the line at `pos` whose text begins with `textAfter`.
function indentOf(context, pos, textAfter, unit, tab) {
  const word = firstWord(textAfter);
  const opener = CLOSERS[word] ?? MIDDLE[word];
  if (opener) {
    // Back to the line that opened this block, skipping the nested blocks of the same kind.
    let depth = 0;
    for (const text of linesAbove(context, pos)) {
      const w = firstWord(text);
      if (CLOSERS[w] === opener) depth++;
      else if (w === opener) {
        if (depth === 0) return leading(text, tab);
        depth--;
      }
    }
    return 0;
  }
  for (const text of linesAbove(context, pos)) {
    if (text.trim() === '') continue;
    const w = firstWord(text);
    const opens = (w in OPENERS && !FLAT.has(w)) || w in MIDDLE;
    return leading(text, tab) + (opens ? unit : 0);
  }
  return 0;
}

export function algIndentation() {
  return [
    indentUnit.of('  '),
    indentService.of((context, pos) => indentOf(context, pos, context.textAfterPos(pos),
      getIndentUnit(context.state), context.state.tabSize)),
    EditorState.languageData.of(() => [{
      indentOnInput: /^\s*(SENAO|SENAO_SE|FIM_[A-Za-z]+\.?|ATE_QUE)$/i,
    }]),
  ];
}
