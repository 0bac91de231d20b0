// A program in a link: {nome, dialeto, texto} as JSON, compressed (deflate) and written in
// base64url, for the fragment of the page's address, which the browser never sends.
const toBase64Url = (bytes) => {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
};
const fromBase64Url = (text) => {
  const s = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(s, (c) => c.charCodeAt(0));
};

async function through(stream, bytes) {
  const out = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(out).arrayBuffer());
}

export async function packProgram(program) {
  const json = new TextEncoder().encode(JSON.stringify(program));
  return toBase64Url(await through(new CompressionStream('deflate-raw'), json));
}

// A program of a link; throws on a damaged or cut link.
export async function unpackProgram(packed) {
  const json = await through(new DecompressionStream('deflate-raw'), fromBase64Url(packed));
  const p = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(json));
  if (!p || typeof p !== 'object' || typeof p.texto !== 'string') throw new Error('not a program');
  return p;
}
