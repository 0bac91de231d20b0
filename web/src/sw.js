// Keeps every file of the page, so that it opens without a network after its first load.
// The files with a version in their name were just downloaded by the page: they are taken
// from the browser's cache, so that a first visit downloads each file once. A new version
// waits beside the one in use until the page asks for it ("nova versão — recarregar").
const CACHE = 'algexec-__VERSION__';
const FILES = __FILES__;
const VERSIONED = /\.[0-9a-f]{10}\.[a-z]+$/;

self.addEventListener('install', (ev) => {
  ev.waitUntil(caches.open(CACHE).then((c) => Promise.all(FILES.map(async (f) => {
    const res = await fetch(new Request(f, { cache: VERSIONED.test(f) ? 'force-cache' : 'no-cache' }));
    if (!res.ok) throw new Error(`${f}: ${res.status}`);
    await c.put(f, res);
  }))));
});
self.addEventListener('message', (ev) => {
  if (ev.data === 'assumir') self.skipWaiting();
});
self.addEventListener('activate', (ev) => {
  ev.waitUntil(caches.keys().then((keys) => Promise.all(keys.filter((k) => k.startsWith('algexec-') && k !== CACHE)
    .map((k) => caches.delete(k)))).then(() => self.clients.claim()));
});
self.addEventListener('fetch', (ev) => {
  if (ev.request.method !== 'GET') return;
  // The page's own address, with or without a query, is index.html.
  const page = ev.request.mode === 'navigate' && new URL(ev.request.url).pathname.endsWith('/');
  ev.respondWith(caches.open(CACHE)
    .then((c) => c.match(page ? './' : ev.request, { ignoreSearch: page }))
    .then((hit) => hit || fetch(ev.request)));
});
