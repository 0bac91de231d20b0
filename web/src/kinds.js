// The command kinds as the interpreter's command table has them (alg_langgen's language.json,
// carried into gen/language.js by build.mjs). A module names a kind by its step name through
// `kind('se')`, at its loading: a name the table does not have stops the page at once, so a
// kind renamed or removed in the interpreter cannot go unseen here.
import { COMMANDS } from '../gen/language.js';

const byStep = new Map(COMMANDS.map((c) => [c.step, c]));
const byCode = new Map(COMMANDS.map((c) => [c.code, c]));

export function kind(step) {
  const c = byStep.get(step);
  if (!c) throw new Error(`the command kind "${step}" is not in the interpreter's command table`);
  return c;
}

// The command of a step name or of a code; null for one the table does not have.
export const commandOfStep = (step) => byStep.get(step) || null;
export const commandOfCode = (code) => byCode.get(code) || null;
