// A program's page: a terminal made of the screen (#screen), the line being
// typed (#entry) and the program's state (#status: what it waits for, and
// how it ended, with its exit status). The program runs in a Web
// Worker (worker.js) that blocks while the page collects a line, on a
// shared buffer where the page is cross-origin isolated, else suspended
// until the page's message with the line (the body's data-wait says which:
// "shared" or "suspending").
//
// As at a terminal: what the user types is shown on the screen with the
// line end, Enter sends the line with a line feed, the button "Fin de la
// saisie" (Ctrl+D) sends what the field holds without one (at an empty
// field: the end of input, for one read), and lines pasted together go as
// the lines they are. Lines typed
// before the program asks for one wait their turn, one line to a read,
// from the moment the page is there: before the program has started too,
// across the reload that isolates the page. The bytes of standard output
// and error are kept as they came (page_channels), for scripts and tests;
// the screen shows a CR LF as one line end and the report in its own
// colour.
'use strict';

// The shared buffer's layout is input_buffer.js's, which the page loads
// first.

const page_channels = { 1: [], 2: [] };
let page_first_output_ms = null;

const screen = document.getElementById('screen');
const entry = document.getElementById('entry');
const status = document.getElementById('status');
const end_button = document.getElementById('end');
const again_button = document.getElementById('again');
const encoder = new TextEncoder();
const decoder = new TextDecoder();

let suspending = null;  // null until the way the program runs is known
let worker = null;
let input = null;  // the shared buffer's views
let waiting = false;
let typed = [];  // lines typed ahead, as bytes
let carriage_return = { 1: false, 2: false };
let output_line_ended = false;  // standard output's last byte is a line end
let computing = null;  // the timer that tells the program is computing
let ended_at = -Infinity;  // when the program last ended
let reloading = false;  // the page is being reloaded to be isolated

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

// What the status says, and its kind (data-told) for scripts: "starting",
// "waiting", "computing", "closing", "ended", "stopped" or "failed".
function tell(kind, text) {
  status.dataset.told = kind;
  status.textContent = text;
}

// A program that runs longer than a blink is said to compute; a shorter
// run between two reads changes nothing on the status, which a screen
// reader would otherwise announce at every line.
function running() {
  set_state('running');
  clearTimeout(computing);
  computing = setTimeout(() => tell('computing', 'Le programme calcule…'), 400);
}

// The four programs write every prompt without a line end and every
// outcome with one, and then wait for the closing Enter: a read after a
// line end of standard output is that pause.
function wait_for_a_line() {
  clearTimeout(computing);
  set_state('waiting');
  if (output_line_ended) tell('closing', 'Appuyez sur Entrée pour terminer.');
  else tell('waiting', 'Le programme attend votre réponse : tapez-la, puis Entrée.');
}

// What an error's exit status means, in words; in the exception style
// (217), the report's class of error tells it.
const meanings = {
  100: "une lecture après la fin de l'entrée",
  101: "l'écriture du programme n'a pas pu se faire",
  106: "une réponse qui n'est pas un nombre écrit comme le programme l'attend",
  200: 'une division par zéro',
  205: 'un résultat trop grand pour les nombres réels (dépassement de capacité)',
  207: 'un calcul impossible sur les nombres réels (opération invalide)',
};
const exception_meanings = [
  ['EInvalidOp', meanings[207]], ['EOverflow', meanings[205]], ['EZeroDivide', meanings[200]],
  ['Invalid input', meanings[106]], ['Disk Full', meanings[101]],
];
function meaning_of(code) {
  if (code === 217) {
    let report = '';
    for (const byte of page_channels[2]) report += String.fromCharCode(byte);
    const found = exception_meanings.find(([mark]) => report.includes(mark));
    return found ? found[1] : "une erreur que le programme n'a pas traitée";
  }
  return meanings[code] || "une erreur d'exécution";
}

// Once the program has ended, nothing more can be typed for it: the field
// and the end button are off, and "Recommencer" has the focus.
function ended() {
  ended_at = performance.now();
  clearTimeout(computing);
  set_state('ended');
  entry.disabled = true;
  end_button.disabled = true;
  again_button.focus();
}

function could_not_run(why) {
  tell('failed', `Le programme n'a pas pu tourner : ${why}`);
  ended();
}

function deliver(line) {
  if (suspending) {
    worker.postMessage({ kind: 'line', line });
  } else {
    // A line longer than the shared buffer goes over in pieces, one a
    // read, as through a pipe: the rest waits at the head of the queue.
    const went = input_buffer.put(input, line);
    if (went < line.length) typed.unshift(line.subarray(went));
  }
  waiting = false;
  running();
}

function send(text) {
  show(text, 'typed');
  const line = encoder.encode(text);
  if (waiting) {
    deliver(line);
  } else {
    typed.push(line);
    // Typed while the page is being reloaded: kept with the others.
    if (reloading) keep_typed();
  }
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
  output_line_ended = false;
  waiting = false;
  worker = null;
  delete status.dataset.exitStatus;
  entry.disabled = false;
  end_button.disabled = false;
  entry.focus();
  tell('starting', 'Le programme démarre…');
  set_state('running');
  let shared = null;
  try {
    // A policy of the page (Trusted Types, a CSP without worker-src) may
    // refuse the worker: the page says so rather than stay blank.
    shared = suspending ? null : input_buffer.make();
    if (shared) input = input_buffer.views(shared);
    worker = new Worker(`worker.js?r=${document.body.dataset.release}`);
  } catch (failure) {
    could_not_run(failure && failure.message || String(failure));
    return;
  }
  const started = performance.now();
  worker.onmessage = ({ data }) => {
    if (data.kind === 'output') {
      if (page_first_output_ms === null) page_first_output_ms = performance.now();
      page_channels[data.channel].push(...data.bytes);
      if (data.channel === 1 && data.bytes.length > 0)
        output_line_ended = data.bytes[data.bytes.length - 1] === 10;
      show_output(data.channel, data.bytes);
    } else if (data.kind === 'read') {
      waiting = true;
      if (typed.length > 0) deliver(typed.shift());
      else wait_for_a_line();
    } else if (data.kind === 'exit') {
      status.dataset.exitStatus = String(data.status);
      if (data.status === 0) {
        tell('ended', 'Programme terminé normalement (code de sortie 0).');
      } else {
        tell('stopped', `Programme arrêté par une erreur : ${meaning_of(data.status)} ` +
                        `(code de sortie ${data.status}).`);
      }
      ended();
    } else if (data.kind === 'failure') {
      could_not_run(data.message);
    }
  };
  // The worker's script or the host did not load.
  worker.onerror = (event) => {
    event.preventDefault();
    could_not_run(event.message || 'worker.js');
  };
  worker.postMessage({ program: document.body.dataset.program, shared });
  window.page_started_ms = started;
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
end_button.addEventListener('click', () => {
  send_field('');
  entry.focus();
});
again_button.addEventListener('click', start_again);
// "Recommencer" has the focus once the program has ended: an Enter that
// comes at once after the end is the closing Enter pressed twice or held,
// not a wish to start again, and the screen with the outcome stays.
again_button.addEventListener('keydown', (event) => {
  if ((event.key === 'Enter' || event.key === ' ') && performance.now() - ended_at < 500)
    event.preventDefault();
});
screen.addEventListener('click', () => (entry.disabled ? again_button : entry).focus());
// quadrel's hint, that a real number is typed with a point, is read with
// its field.
if (getComputedStyle(document.getElementById('hint')).display !== 'none')
  entry.setAttribute('aria-describedby', 'hint');

function start_page(suspends) {
  suspending = suspends;
  document.body.dataset.wait = suspending ? 'suspending' : 'shared';
  start();
}

// Lines typed while the page is being isolated cross its reload, as the
// text they were typed as (whole lines of text: the program has not read a
// piece of any yet).
const typed_across_reload = 'typed_across_reload';
function keep_typed() {
  return store(typed_across_reload, JSON.stringify(typed.map((line) => decoder.decode(line))));
}
function take_kept_typed() {
  const kept = stored(typed_across_reload);
  store(typed_across_reload, null);
  if (kept === null) return;
  let texts = [];
  try { texts = JSON.parse(kept); } catch { /* not the page's own: nothing kept */ }
  for (const text of texts) {
    show(text, 'typed');
    typed.push(encoder.encode(text));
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
    if ('Suspending' in WebAssembly && 'promising' in WebAssembly) {
      start_page(true);
    } else {
      tell('failed', why);
      ended();
    }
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
  reloading = true;
  location.reload();
}

tell('starting', 'Préparation de la page…');
isolate_then_start();
