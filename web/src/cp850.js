// Code page 850 <-> text, by the project's one table (src/platform/cp850_table.h, read at build
// time). Bytes below 128 are ASCII.
import { CP850_UPPER } from '../gen/data.js';

const toChar = [];
for (let b = 0; b < 128; b++) toChar.push(String.fromCharCode(b));
for (const cp of CP850_UPPER) toChar.push(String.fromCodePoint(cp));
const toByte = new Map();
CP850_UPPER.forEach((cp, i) => toByte.set(cp, 128 + i));

export function decode(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i++) s += toChar[bytes[i]];
  return s;
}

// Characters that code page 850 lacks become '?'.
export function encode(text) {
  const out = [];
  for (const ch of text) {
    const cp = ch.codePointAt(0);
    if (cp < 128) out.push(cp);
    else out.push(toByte.get(cp) ?? 0x3f);
  }
  return Uint8Array.from(out);
}
