// The shared buffer through which the page hands the program's worker a
// line, where the page is cross-origin isolated: the page's side (page.js)
// and the worker's (host.js) both load it.
//
// Two 32-bit words, then the bytes: the flag (0 while the page has nothing
// for the worker, 1 once it has put a line), the line's length, then at
// most `capacity` bytes of the line. A longer line goes over in pieces,
// one a read, as through a pipe.
'use strict';
const input_buffer = {
  capacity: 65536,
  header: 8,
  make() { return new SharedArrayBuffer(input_buffer.header + input_buffer.capacity); },
  views(shared) {
    return { control: new Int32Array(shared, 0, 2),
             incoming: new Uint8Array(shared, input_buffer.header, input_buffer.capacity) };
  },
  // The page's side: as much of the line as the buffer holds, handed over;
  // the number of its bytes that went.
  put({ control, incoming }, line) {
    const length = Math.min(line.length, input_buffer.capacity);
    incoming.set(line.subarray(0, length));
    control[1] = length;
    Atomics.store(control, 0, 1);
    Atomics.notify(control, 0);
    return length;
  },
  // The worker's side: blocks until the page has put a line, and takes it.
  take({ control, incoming }) {
    Atomics.wait(control, 0, 0);
    const line = incoming.slice(0, control[1]);
    Atomics.store(control, 0, 0);
    return line;
  },
};
