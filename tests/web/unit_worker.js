// The worker of the unit tests' runner page (unit_runner.html): runs one
// test module in the page's host (web/host.js) with the folder and the
// arguments of unit_host.js, and answers as the programs' worker does.
'use strict';
importScripts('input_buffer.js', 'host.js', 'unit_host.js');

onmessage = async (event) => {
  const { module_name, args } = event.data;
  const post = (message) => postMessage(message);
  try {
    const module = await WebAssembly.compileStreaming(fetch(module_name));
    // A test never reads the page's input: the buffer need not be shared.
    const shared = new ArrayBuffer(input_buffer.header + input_buffer.capacity);
    post({ kind: 'exit',
           status: run_module(module, shared, no_line_table, post,
                              unit_test_extension([module_name, ...args])) });
  } catch (failure) {
    post({ kind: 'failure', message: String(failure && failure.stack || failure) });
  }
};
