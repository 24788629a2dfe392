// The Web Worker that runs one program: the page sends it the program's
// name and the shared buffer of its input; it answers with the program's
// output, its requests for a line and its exit status.
'use strict';
importScripts('host.js');

onmessage = async (event) => {
  const { program, shared } = event.data;
  const post = (message) => postMessage(message);
  try {
    const [module, lines] = await Promise.all([
      WebAssembly.compileStreaming(fetch(`${program}.wasm`)),
      fetch(`${program}.lines.json`).then(r => r.json()),
    ]);
    post({ kind: 'exit', status: run_module(module, shared, lines, post) });
  } catch (failure) {
    post({ kind: 'failure', message: String(failure && failure.stack || failure) });
  }
};
