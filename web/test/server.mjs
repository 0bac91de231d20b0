// A static file server for the built page, with what any web host does: a file's
// precompressed copy (.br, .gz beside it) when the browser accepts it, validators, long caching
// of the files whose names carry their version, and no other special header.
//
//   node web/test/server.mjs web/dist 8080
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json', '.md': 'text/markdown; charset=utf-8',
  '.png': 'image/png', '.txt': 'text/plain; charset=utf-8',
};
// A file whose name carries a version (app.0123456789.js) never changes.
const VERSIONED = /\.[0-9a-f]{10}\.[a-z]+$/;

// server.log lists every answer: {path, status, bytes, encoding}.
// With {precompressed: false} the compressed copies are not used (as a plain host would).
export function serve(dir, port = 0, { precompressed = true } = {}) {
  const log = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    let file = path.join(dir, decodeURIComponent(url.pathname));
    if (!file.startsWith(dir)) {
      res.writeHead(403).end();
      return;
    }
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    if (!fs.existsSync(file)) {
      log.push({ path: url.pathname, status: 404, bytes: 0, encoding: null });
      res.writeHead(404).end();
      return;
    }
    const accepted = String(req.headers['accept-encoding'] || '');
    let body = file;
    let encoding = null;
    for (const [enc, ext] of [['br', '.br'], ['gzip', '.gz']]) {
      if (precompressed && new RegExp(`\\b${enc}\\b`).test(accepted) && fs.existsSync(file + ext)) {
        body = file + ext;
        encoding = enc;
        break;
      }
    }
    const st = fs.statSync(body);
    const etag = `"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}${encoding ? '-' + encoding : ''}"`;
    const headers = {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': VERSIONED.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
      ETag: etag,
      Vary: 'Accept-Encoding',
    };
    if (encoding) headers['Content-Encoding'] = encoding;
    if (req.headers['if-none-match'] === etag) {
      log.push({ path: url.pathname, status: 304, bytes: 0, encoding });
      res.writeHead(304, headers).end();
      return;
    }
    fs.readFile(body, (err, data) => {
      if (err) {
        res.writeHead(500).end();
        return;
      }
      log.push({ path: url.pathname, status: 200, bytes: data.length, encoding });
      res.writeHead(200, { ...headers, 'Content-Length': data.length });
      res.end(data);
    });
  });
  server.log = log;
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (process.argv[1] && process.argv[1].endsWith('server.mjs')) {
  const dir = path.resolve(process.argv[2] || 'dist');
  const server = await serve(dir, Number(process.argv[3] || 8080));
  console.log(`http://127.0.0.1:${server.address().port}/`);
}
