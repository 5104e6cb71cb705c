// The page's worker: the WebAssembly module (TessalyModule, defined by the
// emscripten output this text is appended to) and the dropped files in its
// file system under /files, each at its relative folder path. Messages:
//   { type: 'add', path, file }                -> { type: 'added', id }
//   { type: 'convert', path, width, height }   -> { type: 'converted', id, result }
//                                                 (the file is gone afterwards)
//   any failure                                -> { type: 'failed', id, message }
// Every message carries the caller's id back.

/* global TessalyModule */
const ROOT = '/files';
const ready = TessalyModule();

function parentOf(path) {
  return path.slice(0, path.lastIndexOf('/'));
}

// A dropped file's bytes, read here (the page hands over the File, not its
// bytes) in one read: one large read is much faster than many small ones,
// and a worker may read synchronously.
function readFile(file) {
  return new Uint8Array(new FileReaderSync().readAsArrayBuffer(file));
}

self.onmessage = async (event) => {
  const message = event.data;
  try {
    const module = await ready;
    if (message.type === 'add') {
      const bytes = readFile(message.file);
      const target = ROOT + '/' + message.path;
      module.FS.mkdirTree(parentOf(target));
      // The file system keeps the bytes as they came, without a copy.
      module.FS.writeFile(target, bytes, { canOwn: true });
      self.postMessage({ type: 'added', id: message.id });
    } else if (message.type === 'convert') {
      const started = performance.now();
      const path = ROOT + '/' + message.path;
      const result = module.convertFile(path, message.width, message.height);
      // The model's text is not kept: the page hands the file over again
      // when it is shown again, so only the largest file read counts.
      module.FS.unlink(path);
      // The GLB is a view of the module's memory: copied out, and handed over.
      const glb = result.glb ? result.glb.slice() : null;
      result.glb = glb;
      result.milliseconds = performance.now() - started;
      // The module's memory, which grows with the largest file read.
      result.memoryBytes = module.HEAP8.buffer.byteLength;
      self.postMessage({ type: 'converted', id: message.id, result }, glb ? [glb.buffer] : []);
    } else {
      throw new Error('unknown message ' + message.type);
    }
  } catch (error) {
    self.postMessage({ type: 'failed', id: message.id, message: String(error && error.message || error) });
  }
};
