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
// read). Lines typed before the program asks for one wait their turn, one
// line to a read. The bytes of standard output and error are kept as they
// came (page_channels), for scripts and tests; the screen shows a CR LF as
// one line end and the report in its own colour.
'use strict';

const input_capacity = 65536;
const input_header = 8;

const page_channels = { 1: [], 2: [] };
let page_first_output_ms = null;

function start_page(suspending) {
  const program = document.body.dataset.program;
  document.body.dataset.wait = suspending ? 'suspending' : 'shared';
  const screen = document.getElementById('screen');
  const entry = document.getElementById('entry');
  const status = document.getElementById('status');
  const again = document.getElementById('again');

  let worker = null;
  let control = null, incoming = null;
  let waiting = false;
  let typed = [];  // lines typed ahead, as bytes
  let carriage_return = { 1: false, 2: false };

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

  function send(line) {
    if (waiting) deliver(line);
    else typed.push(line);
  }

  function start() {
    if (worker) worker.terminate();
    screen.textContent = '';
    status.textContent = '';
    page_channels[1] = [];
    page_channels[2] = [];
    carriage_return = { 1: false, 2: false };
    typed = [];
    waiting = false;
    const shared = suspending ? null : new SharedArrayBuffer(input_header + input_capacity);
    if (shared) {
      control = new Int32Array(shared, 0, 2);
      incoming = new Uint8Array(shared, input_header, input_capacity);
    }
    worker = new Worker('worker.js');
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
    delete status.dataset.exitStatus;
    set_state('running');
    worker.postMessage({ program, shared });
    window.page_started_ms = started;
    entry.focus();
  }

  const encoder = new TextEncoder();
  // What the field holds, with a line end or without (Ctrl+D, or its
  // button where a keyboard has no Ctrl key).
  function send_field(line_end) {
    if (entry.dataset.state === 'ended') return;
    show(entry.value + line_end, 'typed');
    send(encoder.encode(entry.value + line_end));
    entry.value = '';
  }
  entry.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      send_field('\n');
    } else if (event.key === 'd' && event.ctrlKey) {
      event.preventDefault();
      send_field('');
    }
  });
  document.getElementById('end').addEventListener('click', () => {
    send_field('');
    entry.focus();
  });
  document.getElementById('line').addEventListener('submit', (event) => event.preventDefault());
  again.addEventListener('click', start);
  screen.addEventListener('click', () => entry.focus());
  start();
}

// Without cross-origin isolation (a plain static server) there is no
// SharedArrayBuffer: the service worker adds the headers, after one reload.
// Where that cannot be had (no service worker: an insecure origin, a
// browser that refuses them, a host that does not serve the script; or a
// server whose headers still prevent it), the page falls back on an
// engine that can suspend a module while it waits (Chromium's).
async function isolate_then_start() {
  if (self.crossOriginIsolated) {
    sessionStorage.removeItem('isolation_reload');
    start_page(false);
    return;
  }
  const status = document.getElementById('status');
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
  if (sessionStorage.getItem('isolation_reload') === location.href) {
    fall_back("Le serveur de ce site empêche l'isolation dont les programmes ont besoin.");
    return;
  }
  sessionStorage.setItem('isolation_reload', location.href);
  location.reload();
}

isolate_then_start();
