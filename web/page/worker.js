// The page's worker: the WebAssembly module (TessalyModule, defined by the
// emscripten output this text is appended to) and the dropped files in its
// file system under /files, each at its relative folder path. Messages:
//   { type: 'add', path, file }                -> { type: 'added', id }
//   { type: 'convert', path, file, width, height }
//                                              -> { type: 'converted', id, result }
//                                                 (the model is read first, and
//                                                 gone afterwards)
//   any failure                                -> { type: 'failed', id, message }
// Every message carries the caller's id back. Once, unasked, as it starts:
//   { type: 'warm', glb }                      the warm-up model's GLB

/* global TessalyModule */
const ROOT = '/files';
const ready = TessalyModule().then((module) => {
  warmUp(module);
  return module;
});

// The browser first runs WebAssembly through a quick compiler and compiles
// the code that runs most again, fully, once it has run a while. A model
// made here is converted once as the worker starts, so that the first file
// the user drops runs the full compiler's code; its GLB goes to the page,
// which warms its drawing with it in the same way.
function warmUpModel() {
  const side = 40;  // a grid of side x side quads, about 1 MB of text
  const number = (value) => value.toFixed(4);
  const text = ['*3DSMAX_ASCIIEXPORT\t200', '*MATERIAL_LIST {', '\t*MATERIAL_COUNT 1', '\t*MATERIAL 0 {',
    '\t\t*MATERIAL_NAME "warm"', '\t\t*MATERIAL_DIFFUSE 0.5000\t0.5000\t0.5000', '\t}', '}',
    '*GEOMOBJECT {', '\t*NODE_NAME "warm"', '\t*MESH {'];
  const vertices = (side + 1) * (side + 1);
  const faces = 2 * side * side;
  text.push(`\t\t*MESH_NUMVERTEX ${vertices}`, `\t\t*MESH_NUMFACES ${faces}`, '\t\t*MESH_VERTEX_LIST {');
  for (let i = 0; i < vertices; ++i) {
    const x = i % (side + 1), y = Math.floor(i / (side + 1));
    text.push(`\t\t\t*MESH_VERTEX ${i}\t${number(x)}\t${number(y)}\t${number(Math.sin(x) * Math.cos(y))}`);
  }
  text.push('\t\t}', '\t\t*MESH_FACE_LIST {');
  const corners = [];
  for (let q = 0; q < side * side; ++q) {
    const a = q + Math.floor(q / side), b = a + 1, c = a + side + 1, d = c + 1;
    corners.push([a, b, d], [a, d, c]);
  }
  corners.forEach(([a, b, c], f) => text.push(`\t\t\t*MESH_FACE ${f}:    A: ${a} B: ${b} C: ${c} ` +
    `AB: 1 BC: 1 CA: 0\t *MESH_SMOOTHING ${1 + (f % 2)} \t*MESH_MTLID 0`));
  text.push('\t\t}', `\t\t*MESH_NUMTVERTEX ${vertices}`, '\t\t*MESH_TVERTLIST {');
  for (let i = 0; i < vertices; ++i)
    text.push(`\t\t\t*MESH_TVERT ${i}\t${number((i % (side + 1)) / side)}\t${number(Math.floor(i / (side + 1)) / side)}\t0.0000`);
  text.push('\t\t}', `\t\t*MESH_NUMTVFACES ${faces}`, '\t\t*MESH_TFACELIST {');
  corners.forEach(([a, b, c], f) => text.push(`\t\t\t*MESH_TFACE ${f}\t${a}\t${b}\t${c}`));
  text.push('\t\t}', '\t\t*MESH_NORMALS {');
  corners.forEach((face, f) => {
    text.push(`\t\t\t*MESH_FACENORMAL ${f}\t0.0000\t0.0000\t1.0000`);
    for (const v of face) text.push(`\t\t\t\t*MESH_VERTEXNORMAL ${v}\t0.0000\t0.0000\t1.0000`);
  });
  text.push('\t\t}', '\t}', '\t*MATERIAL_REF 0', '}', '');
  return text.join('\n');
}

function warmUp(module) {
  try {
    const path = '/warm-up.ase';
    module.FS.writeFile(path, warmUpModel());
    const result = module.convertFile(path, 800, 600);
    module.FS.unlink(path);
    if (result.glb) {
      const glb = result.glb.slice();
      self.postMessage({ type: 'warm', glb }, [glb.buffer]);
    }
  } catch {
    // Only time is lost.
  }
}

function parentOf(path) {
  return path.slice(0, path.lastIndexOf('/'));
}

// A dropped file's bytes, read here (the page hands over the File, not its
// bytes) in one read, into the file system, which keeps them as they came.
async function add(module, path, file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const target = ROOT + '/' + path;
  module.FS.mkdirTree(parentOf(target));
  module.FS.writeFile(target, bytes, { canOwn: true });
}

self.onmessage = async (event) => {
  const message = event.data;
  try {
    const module = await ready;
    if (message.type === 'add') {
      await add(module, message.path, message.file);
      self.postMessage({ type: 'added', id: message.id });
    } else if (message.type === 'convert') {
      const reading = performance.now();
      await add(module, message.path, message.file);
      const started = performance.now();
      const path = ROOT + '/' + message.path;
      const result = module.convertFile(path, message.width, message.height);
      // The model's text is not kept: the page hands the file over again
      // when it is shown again, so only the largest file read counts.
      module.FS.unlink(path);
      // The GLB is a view of the module's memory: copied out, and handed over.
      const glb = result.glb ? result.glb.slice() : null;
      result.glb = glb;
      result.readMilliseconds = started - reading;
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
