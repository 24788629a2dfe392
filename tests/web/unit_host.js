// What the unit tests' modules need of the page's host beyond what the
// programs use (web/host.js): their arguments, and a folder of files for
// the descriptors a test opens in place of a pipe, a socket or a file.
//
// The folder is the root, "/", and lives in the worker's memory. Its files
// keep each write as a record of its own, and a read gives the bytes of
// one record at most: a file written once reads as a pipe with the bytes
// all there, one written piece by piece as a channel that delivers one
// piece a read, as the page's standard input delivers one line a read.
// Each descriptor has its own position. dev/full refuses every write, as
// a full device does. Anything else the tests might ask of it is refused
// with an error, never passed over.
'use strict';

function unit_test_extension(args) {
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  const own = { exist: 20, isdir: 31, nospc: 51, noent: 44, notsup: 58 };
  const directory_type = 3, file_type = 4;

  return (wasi, { bytes, view, errno, take_io_vectors }) => {
    const files = new Map();  // name: { records: [Uint8Array], size }
    const full_device = { records: [], size: 0, full: true };
    const directory = { directory: true };
    // Descriptor 3 is the folder, as the C library finds it at start-up.
    const open = new Map([[3, { file: directory, position: 0 }]]);
    let next_descriptor = 4;

    const text_at = (at, length) => decoder.decode(bytes().slice(at, at + length));
    const name_of = (text) => text.replace(/^\/+/, '').replace(/^\.$/, '');

    const page_read = wasi.fd_read, page_write = wasi.fd_write;
    const page_fdstat = wasi.fd_fdstat_get;

    Object.assign(wasi, {
      args_sizes_get(count_ptr, size_ptr) {
        view().setUint32(count_ptr, args.length, true);
        view().setUint32(size_ptr, args.reduce((n, a) => n + encoder.encode(a).length + 1, 0),
                         true);
        return errno.success;
      },
      args_get(argv_ptr, buffer_ptr) {
        let at = buffer_ptr;
        args.forEach((argument, i) => {
          const encoded = encoder.encode(argument);
          bytes().set(encoded, at);
          bytes()[at + encoded.length] = 0;
          view().setUint32(argv_ptr + 4 * i, at, true);
          at += encoded.length + 1;
        });
        return errno.success;
      },
      fd_prestat_get(fd, stat_ptr) {
        if (fd !== 3) return errno.badf;
        view().setUint8(stat_ptr, 0);
        view().setUint32(stat_ptr + 4, 1, true);
        return errno.success;
      },
      fd_prestat_dir_name(fd, at, length) {
        if (fd !== 3 || length < 1) return errno.badf;
        bytes()[at] = '/'.charCodeAt(0);
        return errno.success;
      },
      fd_fdstat_get(fd, stat_ptr) {
        if (fd <= 2) return page_fdstat(fd, stat_ptr);
        const entry = open.get(fd);
        if (!entry) return errno.badf;
        const v = view();
        v.setUint8(stat_ptr, entry.file.directory ? directory_type : file_type);
        v.setUint16(stat_ptr + 2, 0, true);
        v.setBigUint64(stat_ptr + 8, 0xffffffffn, true);
        v.setBigUint64(stat_ptr + 16, 0xffffffffn, true);
        return errno.success;
      },
      path_open(fd, dirflags, path, path_length, oflags, rights, inheriting, fdflags, fd_ptr) {
        if (fd !== 3) return errno.badf;
        const name = name_of(text_at(path, path_length));
        const create = oflags & 1, want_directory = oflags & 2, exclusive = oflags & 4;
        let file;
        if (name === '') file = directory;
        else if (name === 'dev/full') file = full_device;
        else if (files.has(name)) {
          if (create && exclusive) return own.exist;
          file = files.get(name);
          if (oflags & 8) { file.records = []; file.size = 0; }
        } else if (create) {
          file = { records: [], size: 0 };
          files.set(name, file);
        } else return own.noent;
        if (want_directory && !file.directory) return 54;  // not a directory
        const descriptor = next_descriptor++;
        open.set(descriptor, { file, position: 0 });
        view().setUint32(fd_ptr, descriptor, true);
        return errno.success;
      },
      path_unlink_file(fd, path, path_length) {
        if (fd !== 3) return errno.badf;
        return files.delete(name_of(text_at(path, path_length))) ? errno.success : own.noent;
      },
      fd_close(fd) {
        return fd > 3 && open.delete(fd) ? errno.success : errno.badf;
      },
      fd_seek(fd, offset, whence, position_ptr) {
        const entry = open.get(fd);
        if (!entry || entry.file.directory) return fd <= 2 ? errno.spipe : errno.badf;
        const base = [0, entry.position, entry.file.size][whence];
        const position = base === undefined ? -1 : base + Number(offset);
        if (position < 0) return errno.inval;
        entry.position = position;
        view().setBigUint64(position_ptr, BigInt(position), true);
        return errno.success;
      },
      fd_read(fd, iovs, count, read_ptr) {
        if (fd <= 2) return page_read(fd, iovs, count, read_ptr);
        const entry = open.get(fd);
        if (!entry) return errno.badf;
        if (entry.file.directory) return own.isdir;
        // The record that holds the position, from the position on.
        let start = 0, record = null;
        for (const candidate of entry.file.records) {
          if (entry.position < start + candidate.length) { record = candidate; break; }
          start += candidate.length;
        }
        let rest = record ? record.subarray(entry.position - start) : new Uint8Array(0);
        let delivered = 0;
        for (const [at, size] of take_io_vectors(iovs, count)) {
          const part = rest.subarray(0, size);
          bytes().set(part, at);
          delivered += part.length;
          rest = rest.subarray(part.length);
          if (part.length < size) break;
        }
        entry.position += delivered;
        view().setUint32(read_ptr, delivered, true);
        return errno.success;
      },
      fd_write(fd, iovs, count, written_ptr) {
        if (fd <= 2) return page_write(fd, iovs, count, written_ptr);
        const entry = open.get(fd);
        if (!entry) return errno.badf;
        if (entry.file.directory) return own.isdir;
        if (entry.file.full) return own.nospc;
        // Records are added at the end only, which is all the tests do.
        if (entry.position !== entry.file.size) return own.notsup;
        const parts = take_io_vectors(iovs, count).map(([at, size]) => bytes().slice(at, at + size));
        const record = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
        let at = 0;
        for (const part of parts) { record.set(part, at); at += part.length; }
        if (record.length > 0) entry.file.records.push(record);
        entry.file.size += record.length;
        entry.position = entry.file.size;
        view().setUint32(written_ptr, record.length, true);
        return errno.success;
      },
    });
  };
}
