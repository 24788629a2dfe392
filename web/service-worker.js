// A plain static server sends no cross-origin isolation headers, and
// without them a page has no SharedArrayBuffer, on which the program's
// worker waits for its input. This service worker serves the site with the
// two headers added; the page reloads once when it first takes over.
//
// A page itself is always asked of the server again (the browser's cache
// may answer only when the server says it has not changed): a page names
// the release of its scripts and modules, and an old page kept in the
// cache would keep a returning visitor on an old release.
'use strict';
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  const asked = request.mode === 'navigate' ? new Request(request, { cache: 'no-cache' }) : request;
  event.respondWith(fetch(asked).then((response) => {
    if (response.status === 0) return response;
    const headers = new Headers(response.headers);
    headers.set('Cross-Origin-Opener-Policy', 'same-origin');
    headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
    return new Response(response.body,
                        { status: response.status, statusText: response.statusText, headers });
  }));
});
