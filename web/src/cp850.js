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

// Characters that documents and word processors put in place of the plain ones: pasted into
// the editor they become the characters the interpreter knows.
const TYPOGRAPHIC = new Map([
  ['\u201C', '"'], ['\u201D', '"'], ['\u201E', '"'], ['\u201F', '"'], ['\u2033', '"'],
  ['\u2018', "'"], ['\u2019', "'"], ['\u201A', "'"], ['\u201B', "'"], ['\u2032', "'"],
  ['\u2013', '-'], ['\u2014', '-'], ['\u2212', '-'], ['\u2026', '...'], ['\u00A0', ' '],
  ['\u2002', ' '], ['\u2003', ' '], ['\u2009', ' '], ['\u200B', ''], ['\uFEFF', ''],
]);

export function plainText(text) {
  let out = '';
  for (const ch of text) out += TYPOGRAPHIC.get(ch) ?? ch;
  return out;
}

// Whether code page 850 has the character (a line feed, a tab and a carriage return do).
export const inCp850 = (ch) => {
  const cp = ch.codePointAt(0);
  return cp < 128 || toByte.has(cp);
};

// A file's bytes as text: UTF-8 when the bytes are valid UTF-8 with some character beyond
// ASCII, code page 850 otherwise. Returns the text and the encoding that was read.
export function decodeFile(bytes) {
  let start = 0;
  if (bytes[0] === 0xEF && bytes[1] === 0xBB && bytes[2] === 0xBF) start = 3;
  const body = bytes.subarray(start);
  if (start === 3 || body.some((b) => b >= 128)) {
    try {
      return { text: new TextDecoder('utf-8', { fatal: true }).decode(body), encoding: 'utf-8' };
    } catch { /* not UTF-8: code page 850 */ }
  }
  return { text: decode(body), encoding: 'cp850' };
}
