// The site's service worker. It does two things for the files of its own
// release, and nothing for any other request: it adds the cross-origin
// isolation headers, which a plain static server does not send and without
// which a page has no SharedArrayBuffer for the program's worker to wait
// on (the page reloads once when it first takes over); and it keeps the
// release's files, so that every page opens and runs with the network
// gone, after one visit.
//
// The release and its files are written in by the build
// (tools/wasm-site-offline): a new release is a new script, which the
// browser installs beside the old one; it keeps all its files before it
// takes over, and the old release's are then dropped, whole.
//
// The network comes first: a page itself is always asked of the server
// again (the browser's cache may answer only when the server says it has
// not changed), since a page names the release of its scripts and
// modules, and an old page kept would keep a returning visitor on an old
// release. The kept files answer only when the network fails.
//
// Requests of another origin, or outside the worker's folder, or of files
// that are not the release's, go as the browser sends them: nothing of
// another origin passes through here or is kept, and a page that is not
// the site's, served in its folder, is not isolated by it. When the
// worker's own script is gone from the server (the site removed), the
// next visit of a page in its folder (one that is not the site's, or one
// of the site's that the host answers 404 for) unregisters it and drops
// its files.
'use strict';
const release = '@RELEASE@';
const release_files = @FILES@;

const scope = self.registration.scope;
const kept_prefix = `arithmetic-exercises ${scope} `;
const kept_name = kept_prefix + release;
const address = (name) => new URL(name, self.location).href;
// The folder itself is its index.
const handled = new Set([...release_files.map((name) => new URL(address(name)).pathname),
                         new URL(scope).pathname]);

async function keep_release() {
  const kept = await caches.open(kept_name);
  await Promise.all(release_files.map(async (name) => {
    const request = new Request(address(name), { cache: 'no-cache' });
    // A file that the host does not have is not kept; a network that
    // fails fails the install, and the release before stays whole.
    const response = await fetch(request);
    if (response.ok) await kept.put(request, response);
    else if (response.status !== 404 && response.status !== 410)
      throw new Error(`${name}: ${response.status}`);
  }));
}

async function drop_other_releases() {
  for (const name of await caches.keys())
    if (name.startsWith(kept_prefix) && name !== kept_name) await caches.delete(name);
}

async function unregister_when_gone() {
  let response;
  try {
    response = await fetch(self.location.href, { method: 'HEAD', cache: 'no-store' });
  } catch {
    return;  // no network: nothing to tell
  }
  if (response.status !== 404 && response.status !== 410) return;
  await self.registration.unregister();
  for (const name of await caches.keys())
    if (name.startsWith(kept_prefix)) await caches.delete(name);
}

function isolated(response) {
  if (response.status === 0) return response;  // a redirect, as it came
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  return new Response(response.body,
                      { status: response.status, statusText: response.statusText, headers });
}

async function answer(request, url) {
  const asked = request.mode === 'navigate' ? new Request(request, { cache: 'no-cache' }) : request;
  try {
    return isolated(await fetch(asked));
  } catch (failure) {
    const kept = await caches.open(kept_name);
    const name = url.pathname === new URL(scope).pathname ? address('index.html') : url.href;
    const response = await kept.match(name);
    if (!response) throw failure;
    return isolated(response);
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(keep_release().then(() => self.skipWaiting()));
});
self.addEventListener('activate', (event) => {
  event.waitUntil(drop_other_releases().then(() => self.clients.claim()));
});
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || !request.url.startsWith(scope)) return;
  const ours = request.method === 'GET' && handled.has(url.pathname);
  // A page in the folder that is not the site's, or one of the site's
  // that the host no longer has: the site may be gone. (A page of the
  // site that the host serves asks nothing more of it.)
  const navigation = request.mode === 'navigate';
  if (navigation && !ours) event.waitUntil(unregister_when_gone());
  if (!ours) return;
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  event.respondWith(answer(request, url).then((response) => {
    if (navigation && (response.status === 404 || response.status === 410))
      event.waitUntil(unregister_when_gone());
    return response;
  }));
});
