// The host of the exercise modules, inside the page's Web Worker: the WASI
// calls that the programs make (standard input, output and error, the
// clock, the exit) and the page's own few ("page": the engine's stack, the
// lines of a code offset, the browser's decimal separator).
//
// Standard input blocks: a read that finds no bytes left asks the page for
// a line and waits on the shared buffer (Atomics.wait) until the page has
// put one there. Where the page cannot be isolated there is no shared
// buffer: the read is then an import that suspends the module
// (WebAssembly.Suspending) until the page's message with the line comes,
// and the module's start is called through WebAssembly.promising. A line
// longer than the program's read comes in parts; Ctrl+D at an empty field
// is one read of 0 bytes, the end of input for that read alone.
'use strict';

// The shared buffer's layout is input_buffer.js's, which the worker loads
// first.

// The line table of a module that has none: its report's frames have
// their addresses and no lines.
const no_line_table = { routines: [], files: [] };

class program_exit {
  constructor(status) { this.status = status; }
}

// With `shared` null, the reads suspend the module (the fallback).
// `extend`, when given, adds to the WASI calls or replaces some of them
// (the unit tests' runner: a folder of files, arguments); it is given the
// host's views of the module's memory.
function make_host(shared, lines, post, extend) {
  const suspending = shared === null;
  const input = suspending ? null : input_buffer.views(shared);
  let line_awaited = null;  // in the fallback: what takes the page's next line
  let memory = null;
  let pending = new Uint8Array(0);
  const bytes = () => new Uint8Array(memory.buffer);
  const view = () => new DataView(memory.buffer);

  const errno = { success: 0, badf: 8, inval: 28, nosys: 52, spipe: 70 };

  function next_line() {
    post({ kind: 'read' });
    return input_buffer.take(input);
  }

  function next_line_later() {
    post({ kind: 'read' });
    return new Promise((resolve) => { line_awaited = resolve; });
  }

  // What is pending of the line, into the read's buffers.
  function deliver(iovs, count, read_ptr) {
    let delivered = 0;
    for (const [at, size] of take_io_vectors(iovs, count)) {
      const part = pending.subarray(0, size);
      bytes().set(part, at);
      delivered += part.length;
      pending = pending.subarray(part.length);
      if (part.length < size) break;
    }
    view().setUint32(read_ptr, delivered, true);
    return errno.success;
  }

  function take_io_vectors(iovs, count) {
    const vectors = [];
    const v = view();
    for (let i = 0; i < count; ++i)
      vectors.push([v.getUint32(iovs + 8 * i, true), v.getUint32(iovs + 8 * i + 4, true)]);
    return vectors;
  }

  const wasi = {
    fd_read(fd, iovs, count, read_ptr) {
      if (fd !== 0) return errno.badf;
      if (pending.length === 0) pending = next_line();
      return deliver(iovs, count, read_ptr);
    },
    fd_write(fd, iovs, count, written_ptr) {
      if (fd !== 1 && fd !== 2) return errno.badf;
      let written = 0;
      const parts = [];
      for (const [at, size] of take_io_vectors(iovs, count)) {
        parts.push(bytes().slice(at, at + size));
        written += size;
      }
      const all = new Uint8Array(written);
      let at = 0;
      for (const part of parts) { all.set(part, at); at += part.length; }
      post({ kind: 'output', channel: fd, bytes: all });
      view().setUint32(written_ptr, written, true);
      return errno.success;
    },
    fd_fdstat_get(fd, stat_ptr) {
      if (fd > 2) return errno.badf;
      const v = view();
      v.setUint8(stat_ptr, 2);  // a character device, as a terminal is
      v.setUint16(stat_ptr + 2, 0, true);
      v.setBigUint64(stat_ptr + 8, 0xffffffffn, true);
      v.setBigUint64(stat_ptr + 16, 0xffffffffn, true);
      return errno.success;
    },
    fd_prestat_get() { return errno.badf; },
    fd_close() { return errno.badf; },
    fd_seek() { return errno.spipe; },
    clock_time_get(id, precision, time_ptr) {
      // Both are the browser's clock. The monotonic one is the worker's
      // steady clock counted from the browser's time origin (1970), not
      // from the worker's start: guesswell seeds from it a few tens of
      // milliseconds after the start, always about the same count, which
      // drew a handful of secrets.
      const nanoseconds = id === 0 ? BigInt(Date.now()) * 1000000n
          : BigInt(Math.floor(performance.timeOrigin * 1e3)) * 1000n +
            BigInt(Math.floor(performance.now() * 1e6));
      view().setBigUint64(time_ptr, nanoseconds, true);
      return errno.success;
    },
    args_sizes_get(count_ptr, size_ptr) {
      view().setUint32(count_ptr, 0, true);
      view().setUint32(size_ptr, 0, true);
      return errno.success;
    },
    args_get() { return errno.success; },
    environ_sizes_get(count_ptr, size_ptr) {
      view().setUint32(count_ptr, 0, true);
      view().setUint32(size_ptr, 0, true);
      return errno.success;
    },
    environ_get() { return errno.success; },
    random_get(at, size) {
      crypto.getRandomValues(bytes().subarray(at, at + size));
      return errno.success;
    },
    sched_yield() { return errno.success; },
    proc_exit(status) { throw new program_exit(status >>> 0); },
  };

  // The code offsets of the module's frames on the engine's stack, as the
  // engine writes them: "...wasm-function[12]:0x1a2b)".
  function stack(skip, out, most) {
    const offsets = [];
    for (const line of new Error().stack.split('\n')) {
      const match = /wasm-function\[\d+\]:0x([0-9a-f]+)/.exec(line);
      if (match) offsets.push(parseInt(match[1], 16));
    }
    const taken = offsets.slice(skip, skip + most);
    const v = view();
    taken.forEach((offset, i) => v.setUint32(out + 4 * i, offset, true));
    return taken.length;
  }

  function put_text(text, at, size) {
    if (size <= 0) return;
    const b = bytes();
    const length = Math.min(text.length, size - 1);
    for (let i = 0; i < length; ++i) b[at + i] = text.charCodeAt(i) & 0xff;
    b[at + length] = 0;
  }

  // The routine holding the offset, and the last row of its line table at
  // or before it.
  function locate(offset, routine_at, routine_size, file_at, file_size, line_ptr) {
    const routines = lines.routines;
    let low = 0, high = routines.length - 1, found = null;
    while (low <= high) {
      const middle = (low + high) >> 1;
      if (routines[middle].start <= offset) { found = routines[middle]; low = middle + 1; }
      else high = middle - 1;
    }
    if (found === null || offset >= found.end) return 0;
    let row = null;
    for (const candidate of found.rows) {
      if (candidate[0] > offset) break;
      row = candidate;
    }
    put_text(found.name, routine_at, routine_size);
    put_text(row ? lines.files[row[2]] : '', file_at, file_size);
    view().setInt32(line_ptr, row ? row[1] : 0, true);
    return 1;
  }

  // The decimal part of a number in the browser's language, when it is one
  // ASCII byte.
  function decimal_separator() {
    const part = new Intl.NumberFormat().formatToParts(0.5).find(p => p.type === 'decimal');
    const text = part ? part.value : '.';
    return text.length === 1 && text.charCodeAt(0) < 128 ? text.charCodeAt(0) : 46;
  }

  if (suspending) {
    wasi.fd_read = new WebAssembly.Suspending(async (fd, iovs, count, read_ptr) => {
      if (fd !== 0) return errno.badf;
      if (pending.length === 0) pending = await next_line_later();
      return deliver(iovs, count, read_ptr);
    });
  }
  if (extend) extend(wasi, { bytes, view, errno, take_io_vectors });

  // What the module imports and the host has no answer for is a call the
  // system does not have.
  const system = new Proxy(wasi, {
    get: (target, name) => target[name] || (() => errno.nosys),
  });

  return {
    imports: {
      wasi_snapshot_preview1: system,
      page: { stack, locate, decimal_separator },
    },
    bind(instance) { memory = instance.exports.memory; },
    // The fallback's line from the page, for the read that waits.
    give_line(line) {
      const resolve = line_awaited;
      line_awaited = null;
      if (resolve) resolve(line);
    },
  };
}

function instantiate(module, host) {
  const imports = {};
  for (const { module: name } of WebAssembly.Module.imports(module))
    imports[name] = host.imports[name] || {};
  Object.assign(imports, host.imports);
  const instance = new WebAssembly.Instance(module, imports);
  host.bind(instance);
  return instance;
}

// Runs a program's module to its end; the exit status.
function run_module(module, shared, lines, post, extend) {
  Error.stackTraceLimit = 64;
  const host = make_host(shared, lines, post, extend);
  const instance = instantiate(module, host);
  try {
    instance.exports._start();
    return 0;
  } catch (stop) {
    if (stop instanceof program_exit) return stop.status;
    throw stop;
  }
}

// The same without a shared buffer, where the engine can suspend a module
// (WebAssembly.Suspending, WebAssembly.promising): `give_line` takes each
// line from the page; `status` is the exit status to come.
function start_module_suspending(module, lines, post) {
  Error.stackTraceLimit = 64;
  const host = make_host(null, lines, post);
  const instance = instantiate(module, host);
  const start = WebAssembly.promising(instance.exports._start);
  const status = start().then(() => 0, (stop) => {
    if (stop instanceof program_exit) return stop.status;
    throw stop;
  });
  return { give_line: host.give_line, status };
}
