// The Web Worker that runs one program: the page sends it the program's
// name and the shared buffer of its input; it answers with the program's
// output, its requests for a line and its exit status. Without a shared
// buffer (no isolation: the fallback), the page sends each line in a
// message of its own, and the module is suspended while it waits.
//
// The worker's own address carries the release of the page that made it
// (worker.js?r=...): the host, the input buffer's layout and the module
// are asked for with the same,
// so that a browser's cache never mixes two releases.
'use strict';
const release = self.location.search;
importScripts(`input_buffer.js${release}`, `host.js${release}`);

let give_line = null;

async function fetched(name) {
  const response = await fetch(`${name}${release}`);
  if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
  return response;
}

// A module of one function made of a SIMD instruction: an engine that
// cannot validate it has no SIMD, which divsweep's scan is made of.
const simd_probe = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 22, 1, 20, 0,
  253, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11]);

function why_not(failure) {
  if (failure instanceof WebAssembly.CompileError && !WebAssembly.validate(simd_probe))
    return "ce navigateur n'a pas les instructions vectorielles (SIMD) de WebAssembly " +
           `dont ce programme a besoin (${failure.message})`;
  return String(failure && failure.stack || failure);
}

onmessage = async (event) => {
  if (event.data.kind === 'line') {
    give_line(event.data.line);
    return;
  }
  const { program, shared } = event.data;
  const post = (message) => postMessage(message);
  try {
    const [module, lines] = await Promise.all([
      // Compiled from its bytes rather than as it streams in: a host that
      // does not label a module application/wasm serves it all the same.
      fetched(`${program}.wasm`).then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)),
      // The line table serves a report alone.
      fetched(`${program}.lines.json`).then((r) => r.json()).catch(() => no_line_table),
    ]);
    if (shared) {
      post({ kind: 'exit', status: run_module(module, shared, lines, post) });
    } else {
      const run = start_module_suspending(module, lines, post);
      give_line = run.give_line;
      post({ kind: 'exit', status: await run.status });
    }
  } catch (failure) {
    post({ kind: 'failure', message: why_not(failure) });
  }
};
