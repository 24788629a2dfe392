// A program's page: a terminal made of the screen (#screen), the line being
// typed (#entry) and the exit status (#status). The program runs in a Web
// Worker (worker.js) that blocks while the page collects a line, on a
// shared buffer where the page is cross-origin isolated, else suspended
// until the page's message with the line (the body's data-wait says which:
// "shared" or "suspending").
//
// As at a terminal: what the user types is shown on the screen with the
// line end, Enter sends the line with a line feed, Ctrl+D sends what the
// field holds without one (at an empty field: the end of input, for one
// read), and lines pasted together go as the lines they are. Lines typed
// before the program asks for one wait their turn, one line to a read,
// from the moment the page is there: before the program has started too,
// across the reload that isolates the page. The bytes of standard output
// and error are kept as they came (page_channels), for scripts and tests;
// the screen shows a CR LF as one line end and the report in its own
// colour.
'use strict';

const input_capacity = 65536;
const input_header = 8;

const page_channels = { 1: [], 2: [] };
let page_first_output_ms = null;

const screen = document.getElementById('screen');
const entry = document.getElementById('entry');
const status = document.getElementById('status');
const encoder = new TextEncoder();

let suspending = null;  // null until the way the program runs is known
let worker = null;
let control = null, incoming = null;
let waiting = false;
let typed = [];  // lines typed ahead, as bytes
let carriage_return = { 1: false, 2: false };

// The session's storage, where the browser gives one: a policy that blocks
// the site's data makes it throw.
function stored(key) {
  try { return sessionStorage.getItem(key); } catch { return null; }
}
function store(key, value) {
  try {
    if (value === null) sessionStorage.removeItem(key);
    else sessionStorage.setItem(key, value);
    return true;
  } catch { return false; }
}

function show(text, kind) {
  const span = document.createElement('span');
  if (kind) span.className = kind;
  span.textContent = text;
  screen.appendChild(span);
  screen.scrollTop = screen.scrollHeight;
}

// The program's bytes as the screen shows them: single bytes, a CR LF as
// one line end, even when the two come in two writes.
function show_output(channel, bytes) {
  let text = '';
  for (const byte of bytes) {
    if (carriage_return[channel] && byte !== 10) text += '\n';
    carriage_return[channel] = byte === 13;
    if (byte !== 13) text += String.fromCharCode(byte);
  }
  if (text) show(text, channel === 2 ? 'report' : '');
}

function set_state(state) { entry.dataset.state = state; }

function deliver(line) {
  if (suspending) {
    worker.postMessage({ kind: 'line', line });
  } else {
    // A line longer than the shared buffer goes over in pieces, one a
    // read, as through a pipe: the rest waits at the head of the queue.
    if (line.length > input_capacity) typed.unshift(line.subarray(input_capacity));
    incoming.set(line.subarray(0, input_capacity));
    control[1] = Math.min(line.length, input_capacity);
    Atomics.store(control, 0, 1);
    Atomics.notify(control, 0);
  }
  waiting = false;
  set_state('running');
}

function send(text) {
  show(text, 'typed');
  const line = encoder.encode(text);
  if (waiting) deliver(line);
  else typed.push(line);
}

// What the field holds, with a line end or without (Ctrl+D, or its
// button where a keyboard has no Ctrl key).
function send_field(line_end) {
  if (entry.dataset.state === 'ended') return;
  send(entry.value + line_end);
  entry.value = '';
}

// Text pasted with line ends in it: each line it ends goes as if typed
// and sent with Enter; what follows the last stays in the field.
function paste(event) {
  const text = event.clipboardData && event.clipboardData.getData('text');
  if (!text || !/[\r\n]/.test(text) || entry.dataset.state === 'ended') return;
  event.preventDefault();
  const before = entry.value.slice(0, entry.selectionStart);
  const after = entry.value.slice(entry.selectionEnd);
  const lines = text.split(/\r\n|\r|\n/);
  lines[0] = before + lines[0];
  const last = lines.pop();
  for (const line of lines) send(line + '\n');
  entry.value = last + after;
  entry.setSelectionRange(last.length, last.length);
}

function start() {
  if (worker) worker.terminate();
  page_channels[1] = [];
  page_channels[2] = [];
  carriage_return = { 1: false, 2: false };
  waiting = false;
  const shared = suspending ? null : new SharedArrayBuffer(input_header + input_capacity);
  if (shared) {
    control = new Int32Array(shared, 0, 2);
    incoming = new Uint8Array(shared, input_header, input_capacity);
  }
  worker = new Worker(`worker.js?r=${document.body.dataset.release}`);
  const started = performance.now();
  worker.onmessage = ({ data }) => {
    if (data.kind === 'output') {
      if (page_first_output_ms === null) page_first_output_ms = performance.now();
      page_channels[data.channel].push(...data.bytes);
      show_output(data.channel, data.bytes);
    } else if (data.kind === 'read') {
      waiting = true;
      if (typed.length > 0) deliver(typed.shift());
      else set_state('waiting');
    } else if (data.kind === 'exit') {
      set_state('ended');
      status.dataset.exitStatus = String(data.status);
      status.textContent = `Programme terminé, code de sortie ${data.status}.`;
    } else if (data.kind === 'failure') {
      set_state('ended');
      status.textContent = `Le programme n'a pas pu tourner : ${data.message}`;
    }
  };
  // The worker's script or the host did not load.
  worker.onerror = (event) => {
    event.preventDefault();
    set_state('ended');
    status.textContent = `Le programme n'a pas pu tourner : ${event.message || 'worker.js'}`;
  };
  delete status.dataset.exitStatus;
  status.textContent = '';
  set_state('running');
  worker.postMessage({ program: document.body.dataset.program, shared });
  window.page_started_ms = started;
  entry.focus();
}

// Started again by its button: a new screen, nothing typed ahead.
function start_again() {
  if (suspending === null) return;
  screen.textContent = '';
  typed = [];
  start();
}

// The field works from the start, before the program does.
entry.addEventListener('keydown', (event) => {
  if (event.ctrlKey && !event.altKey && event.key.toLowerCase() === 'd') {
    event.preventDefault();
    send_field('');
  }
});
// Enter, and the send key of a phone's keyboard, submit the form.
document.getElementById('line').addEventListener('submit', (event) => {
  event.preventDefault();
  send_field('\n');
});
entry.addEventListener('paste', paste);
document.getElementById('end').addEventListener('click', () => {
  send_field('');
  entry.focus();
});
document.getElementById('again').addEventListener('click', start_again);
screen.addEventListener('click', () => entry.focus());

function start_page(suspends) {
  suspending = suspends;
  document.body.dataset.wait = suspending ? 'suspending' : 'shared';
  start();
}

// Lines typed while the page is being isolated cross its reload.
const typed_across_reload = 'typed_across_reload';
function keep_typed() {
  return store(typed_across_reload,
               JSON.stringify(typed.map((line) => String.fromCharCode(...line))));
}
function take_kept_typed() {
  const kept = stored(typed_across_reload);
  store(typed_across_reload, null);
  if (kept === null) return;
  for (const text of JSON.parse(kept)) {
    show(text, 'typed');
    typed.push(Uint8Array.from(text, (c) => c.charCodeAt(0)));
  }
}

// Without cross-origin isolation (a plain static server) there is no
// SharedArrayBuffer: the service worker adds the headers, after one reload.
// Where that cannot be had (no service worker: an insecure origin, a
// browser that refuses them, a host that does not serve the script; a
// session that cannot remember the reload; or a server whose headers still
// prevent it), the page falls back on an engine that can suspend a module
// while it waits (Chromium's).
async function isolate_then_start() {
  take_kept_typed();
  if (self.crossOriginIsolated) {
    store('isolation_reload', null);
    start_page(false);
    return;
  }
  const fall_back = (why) => {
    if ('Suspending' in WebAssembly && 'promising' in WebAssembly) start_page(true);
    else status.textContent = why;
  };
  if (!('serviceWorker' in navigator)) {
    fall_back("Ce navigateur ne peut pas faire tourner les programmes ici (pas d'isolation).");
    return;
  }
  try {
    await navigator.serviceWorker.register('service-worker.js');
    await navigator.serviceWorker.ready;
  } catch (failure) {
    fall_back(`Ce navigateur ne peut pas faire tourner les programmes ici : ${failure}`);
    return;
  }
  // Reloaded once for this page already: no more reloads for it in this
  // session.
  if (stored('isolation_reload') === location.href) {
    fall_back("Le serveur de ce site empêche l'isolation dont les programmes ont besoin.");
    return;
  }
  if (!store('isolation_reload', location.href) || !keep_typed()) {
    fall_back("Ce navigateur ne garde pas les données de ce site : pas d'isolation.");
    return;
  }
  location.reload();
}

isolate_then_start();
