// The language for the editor: reserved words, string literals (a doubled quote stands for
// one), comments between braces or between (* and *) over several lines, numbers.
import { StreamLanguage } from '@codemirror/language';
import { KEYWORDS } from '../gen/language.js';

export function algLanguage(reserved = KEYWORDS) {
  const words = new Set(reserved);
  return StreamLanguage.define({
    name: 'alg',
    startState: () => ({ comment: null }),
    token(stream, state) {
      if (state.comment) {
        while (!stream.eol()) {
          if (state.comment === '}' && stream.next() === '}') {
            state.comment = null;
            break;
          }
          if (state.comment === '*)') {
            if (stream.match('*)')) {
              state.comment = null;
              break;
            }
            stream.next();
          }
        }
        return 'comment';
      }
      if (stream.eatSpace()) return null;
      if (stream.eat('{')) {
        state.comment = '}';
        return 'comment';
      }
      if (stream.match('(*')) {
        state.comment = '*)';
        return 'comment';
      }
      if (stream.eat('"')) {
        while (!stream.eol()) {
          if (stream.next() === '"') {
            if (stream.peek() === '"') stream.next();
            else break;
          }
        }
        return 'string';
      }
      if (stream.match(/^[0-9]+(\.[0-9]+)?/)) return 'number';
      if (stream.match(/^[A-Za-z_][A-Za-z0-9_]*/)) {
        return words.has(stream.current().toUpperCase()) ? 'keyword' : 'variableName';
      }
      if (stream.match(/^(<-|<=|>=|<>|[-+*\/=<>(),.:])/)) return 'operator';
      stream.next();
      return null;
    },
    languageData: { commentTokens: { block: { open: '{', close: '}' } } },
  });
}
