// The Web Worker that runs one program: the page sends it the program's
// name and the shared buffer of its input; it answers with the program's
// output, its requests for a line and its exit status. Without a shared
// buffer (no isolation: the fallback), the page sends each line in a
// message of its own, and the module is suspended while it waits.
'use strict';
importScripts('host.js');

let give_line = null;

onmessage = async (event) => {
  if (event.data.kind === 'line') {
    give_line(event.data.line);
    return;
  }
  const { program, shared } = event.data;
  const post = (message) => postMessage(message);
  try {
    const [module, lines] = await Promise.all([
      WebAssembly.compileStreaming(fetch(`${program}.wasm`)),
      fetch(`${program}.lines.json`).then(r => r.json()),
    ]);
    if (shared) {
      post({ kind: 'exit', status: run_module(module, shared, lines, post) });
    } else {
      const run = start_module_suspending(module, lines, post);
      give_line = run.give_line;
      post({ kind: 'exit', status: await run.status });
    }
  } catch (failure) {
    post({ kind: 'failure', message: String(failure && failure.stack || failure) });
  }
};
