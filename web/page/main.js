// Tessaly's page: ASE files dropped on it are read and converted to GLB by
// the WebAssembly build of the parser and the glTF writer (in a worker, so
// that the page stays responsive), and the GLB is drawn with three.js from
// the view file mode starts with. Nothing leaves the browser: the files are
// read from the drop, the GLB is handed to three.js from memory and
// downloaded as a Blob.
//
// The files form a ring, as in file mode: later drops join it and the first
// of them is shown; [ and ] step through it, Home goes back to the starting
// view, T, S, W and B switch textures, smoothing, the wireframe overlay and
// back faces, Space plays or pauses an animation. Dragging turns the model
// about its up axis and tilts the view (one degree a pixel); the wheel zooms
// toward the point under the cursor. The model spins until the first drag
// (not with #no-spin in the page's address).

import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';

import workerSource from './worker.txt';

// What the page treats as a model and as a texture image.
const MODEL = /\.ase$/i;
const IMAGE = /\.(tga|png|jpe?g|bmp)$/i;
// The viewer's clear colour and lights: a white light from the viewer's
// direction (diffuse 0.8) and an ambient 0.2; three.js's lights are physical
// (intensity pi gives a white surface facing it its own colour).
const CLEAR = [0.5, 0.7, 0.8];
const LIGHT_DIFFUSE = 0.8;
const LIGHT_AMBIENT = 0.2;
const WHEEL_STEP = 0.9;  // one wheel notch toward the point: 10 % nearer

const $ = (id) => document.getElementById(id);
const ui = {
  canvas: $('view'), name: $('name'), position: $('position'), lines: $('lines'),
  progress: $('progress'), progressText: $('progress-text'), progressBar: $('progress-bar'),
  download: $('download'), hint: $('hint'), nogl: $('nogl'),
  openFiles: $('open-files'), openFolder: $('open-folder'),
};
const noSpin = /(^|[#&])no-spin($|&)/.test(location.hash.slice(1));

// ---- the worker ------------------------------------------------------------

let worker = null;
let workerFiles = new Set();  // relative paths the current worker holds
let nextId = 1;
const pending = new Map();

function startWorker() {
  const url = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
  worker = new Worker(url);
  URL.revokeObjectURL(url);
  workerFiles = new Set();
  worker.onmessage = (event) => {
    if (event.data.type === 'warm') {
      warmDrawing(event.data.glb);
      return;
    }
    const { id } = event.data;
    const waiting = pending.get(id);
    if (!waiting) return;
    pending.delete(id);
    if (event.data.type === 'failed') waiting.reject(new Error(event.data.message));
    else waiting.resolve(event.data);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    for (const waiting of pending.values()) waiting.reject(new Error(event.message || 'the worker stopped'));
    pending.clear();
  };
}

function ask(message) {
  if (!worker) startWorker();
  const id = nextId++;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    worker.postMessage({ ...message, id });
  });
}

// The worker's warm-up model, parsed and its shaders compiled for the
// page's lights and switches but never shown, so that the first model the
// user drops does not pay for either. Its materials are kept: three.js lets
// a program go with the last material that uses it.
const warmMaterials = [];
async function warmDrawing(glb) {
  if (!renderer || warmMaterials.length) return;
  try {
    const gltf = await new GLTFLoader().parseAsync(glb.buffer, '');
    gltf.scene.traverse((object) => {
      if (!object.isMesh) return;
      for (const material of [object.material].flat()) {
        material.flatShading = !state.smoothing;
        material.side = state.backFaces ? THREE.DoubleSide : THREE.FrontSide;
        warmMaterials.push(material);
      }
    });
    renderer.compile(gltf.scene, camera, scene);
  } catch {
    // Only time is lost.
  }
}

// A worker whose module failed (memory exhausted, say) is not trusted again:
// the next file gets a fresh one, which gets the files again.
function dropWorker() {
  if (worker) worker.terminate();
  worker = null;
  workerFiles = new Set();
}

// ---- the files -------------------------------------------------------------

// Every dropped model and image by relative path (the last drop of a path
// wins, as a file changed on disk), and the ring of model paths.
const files = new Map();
const ring = [];
let current = -1;

// Hands the worker the files it lacks: the models and every image (the
// texture search may look anywhere among them). The progress counts the
// bytes of the files read.
async function sendFiles(paths) {
  const wanted = paths.filter((path) => !workerFiles.has(path));
  const total = wanted.reduce((sum, path) => sum + files.get(path).size, 0);
  let done = 0;
  for (const path of wanted) {
    const file = files.get(path);
    showProgress(`Reading ${file.name}`, done, total);
    await ask({ type: 'add', path, file });
    done += file.size;
    workerFiles.add(path);
  }
}

// The entries of a drop as { path, file, top }, folders walked whole. What
// the drop holds is taken before the first wait (the browser empties it when
// the event is over); where its entries cannot be read, its files are taken
// by name.
async function entriesOf(dataTransfer) {
  const flat = [...(dataTransfer.files || [])].map((file) => ({ path: file.name, file, top: true }));
  const entries = [];
  for (const item of dataTransfer.items || []) {
    if (item.kind !== 'file') continue;
    const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    if (entry) entries.push(entry);
  }
  if (!entries.length) return flat;
  const found = [];
  try {
    await Promise.all(entries.map((entry) => walk(entry, found, true)));
  } catch (error) {
    if (flat.length) return flat;
    throw error;
  }
  return found;
}

// A folder's own models join the ring (not its subfolders', as file mode
// takes a folder); its images at any depth are there for the texture search.
async function walk(entry, found, top, depth = 0) {
  const path = entry.fullPath.replace(/^\/+/, '');
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    found.push({ path, file, top });
    return;
  }
  const reader = entry.createReader();
  const children = [];
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (!batch.length) break;
    children.push(...batch);
  }
  await Promise.all(children.map((child) => walk(child, found, depth === 0 && top, depth + 1)));
}

function byName(a, b) {
  return a.path < b.path ? -1 : a.path > b.path ? 1 : 0;
}

// Dropped or opened files: the models and images are kept, the models given
// directly or in a dropped folder's top join the ring, and the first of them
// is shown.
async function addFiles(found) {
  const kept = found.filter(({ path }) => MODEL.test(path) || IMAGE.test(path));
  const added = [];
  for (const { path, file, top } of kept.sort(byName)) {
    if (files.has(path) && files.get(path) !== file) workerFiles.delete(path);
    files.set(path, file);
    if (top && MODEL.test(path)) added.push(path);
  }
  if (!added.length) {
    // Images alone: the model shown is read again, to find them.
    if (kept.length && current >= 0) await showCurrent();
    else if (found.length) showLines([{ message: 'No ASE file (*.ase) among the dropped files', error: true }]);
    return;
  }
  let first = -1;
  for (const path of added) {
    let index = ring.indexOf(path);
    if (index < 0) index = ring.push(path) - 1;
    if (first < 0) first = index;
  }
  current = first;
  await showCurrent();
}

// ---- the model shown ---------------------------------------------------------

const state = {
  loading: false, shownPath: null, glb: null, result: null, error: null,
  textures: true, smoothing: true, wireframe: false, backFaces: true, playing: true,
  spinning: !noSpin, animations: 0, times: null, loads: 0,
};
let model = null;   // the glTF scene shown
let mixer = null;   // its animation
let wire = null;    // the wireframe overlay
const materials = new Map();  // each material with what the keys switch

let showing = Promise.resolve();
function showCurrent() {
  showing = showing.then(() => loadCurrent()).catch((error) => fail(error));
  return showing;
}

async function loadCurrent() {
  if (current < 0) return;
  const path = ring[current];
  state.loading = true;
  state.error = null;
  updateTexts();
  const times = { start: performance.now() };
  try {
    // The images the texture search may want; the model goes with the
    // conversion, which reads it.
    await sendFiles([...files.keys()].filter((p) => IMAGE.test(p)));
    times.read = performance.now();
    const file = files.get(path);
    showProgress(`Reading and converting ${file.name} (${megabytes(file.size)})`, null);
    const { width, height } = viewSize();
    let reply;
    try {
      reply = await ask({ type: 'convert', path, file, width, height });
    } catch (error) {
      dropWorker();
      throw error;
    }
    times.convert = performance.now();
    times.reading = reply.result.readMilliseconds;
    times.wasm = reply.result.milliseconds;
    times.memoryBytes = reply.result.memoryBytes;
    state.result = reply.result;
    state.glb = reply.result.glb;
    showProgress(`Drawing ${file.name}`, null);
    await showGlb(state.glb, reply.result.view);
    draw();  // the first frame: the model reaches the GPU
    times.shown = performance.now();
  } finally {
    state.loading = false;
    hideProgress();
  }
  state.shownPath = path;
  state.times = times;
  state.loads += 1;
  updateTexts();
}

function fail(error) {
  state.loading = false;
  state.error = String(error && error.message || error);
  hideProgress();
  updateTexts();
}

function clearModel() {
  if (model) {
    scene.remove(model);
    model.traverse((object) => {
      if (object.geometry) object.geometry.dispose();
    });
    for (const material of materials.keys()) {
      if (material.map) material.map.dispose();
      material.dispose();
    }
  }
  model = null;
  mixer = null;
  wire = null;
  materials.clear();
  state.animations = 0;
}

async function showGlb(glb, view) {
  clearModel();
  if (view) startView = view;
  resetView();
  state.spinning = !noSpin;
  if (!glb) return;
  // The loader copies what it keeps out of the buffer and leaves it as it
  // was, so the bytes the download saves are the worker's.
  const whole = glb.byteOffset === 0 && glb.byteLength === glb.buffer.byteLength;
  const gltf = await new GLTFLoader().parseAsync(
    whole ? glb.buffer : glb.buffer.slice(glb.byteOffset, glb.byteOffset + glb.byteLength), '');
  model = gltf.scene;
  model.traverse((object) => {
    if (!object.isMesh) return;
    for (const material of [object.material].flat())
      if (!materials.has(material)) materials.set(material, { map: material.map });
  });
  applySwitches();
  scene.add(model);
  measureModel();
  state.animations = gltf.animations.length;
  if (gltf.animations.length) {
    mixer = new THREE.AnimationMixer(model);
    for (const clip of gltf.animations) mixer.clipAction(clip).play();
  }
}

// T, S, B and W on the materials and the overlay.
function applySwitches() {
  for (const [material, kept] of materials) {
    material.map = state.textures ? kept.map : null;
    material.flatShading = !state.smoothing;
    material.side = state.backFaces ? THREE.DoubleSide : THREE.FrontSide;
    material.needsUpdate = true;
  }
  if (wire) {
    wire.parent.remove(wire);
    wire = null;
  }
  if (state.wireframe && model) {
    wire = new THREE.Group();
    const lines = new THREE.LineBasicMaterial({ color: 0x000000 });
    model.updateMatrixWorld(true);
    model.traverse((object) => {
      if (!object.isMesh) return;
      const overlay = new THREE.LineSegments(new THREE.WireframeGeometry(object.geometry), lines);
      overlay.matrixAutoUpdate = false;
      overlay.userData.follows = object;
      wire.add(overlay);
    });
    scene.add(wire);
  }
}

// ---- drawing -----------------------------------------------------------------

let renderer = null;
const scene = new THREE.Scene();
const camera = new THREE.PerspectiveCamera(60, 4 / 3, 0.1, 1000);
const sun = new THREE.DirectionalLight(0xffffff, LIGHT_DIFFUSE * Math.PI);
sun.position.set(0, 0, 1);
camera.add(sun);
camera.add(sun.target);
scene.add(camera);
scene.add(new THREE.AmbientLight(0xffffff, LIGHT_AMBIENT * Math.PI));

// WebGL, asked for on a canvas of its own first, so that a browser without
// it gets the page's message rather than three.js's errors.
function webglMissing() {
  try {
    const probe = document.createElement('canvas');
    return !(probe.getContext('webgl2') || probe.getContext('webgl'));
  } catch {
    return true;
  }
}

function showNoWebgl(why) {
  ui.nogl.textContent = `This browser cannot draw the models: WebGL is turned off or missing (${why}). ` +
    'Dropped files are still read and converted, and "Download .glb" still works; ' +
    'turn on hardware acceleration or WebGL in the browser\'s settings to see them.';
  ui.nogl.classList.remove('hidden');
}

if (webglMissing()) {
  showNoWebgl('no WebGL context could be made');
} else {
  try {
    renderer = new THREE.WebGLRenderer({ canvas: ui.canvas, antialias: false });
    renderer.outputColorSpace = THREE.SRGBColorSpace;
    renderer.toneMapping = THREE.NoToneMapping;
    renderer.setClearColor(new THREE.Color().setRGB(...CLEAR, THREE.SRGBColorSpace), 1);
    renderer.setPixelRatio(1);
  } catch (error) {
    renderer = null;
    showNoWebgl(String(error && error.message || error).split('\n')[0]);
  }
}

function viewSize() {
  return { width: Math.max(1, ui.canvas.clientWidth), height: Math.max(1, ui.canvas.clientHeight) };
}

// The turntable, in glTF's Y-up world: the eye circles the up axis (+Y) at
// `distance` from `target`, turned by `azimuth` and raised by `elevation`
// (degrees); 0, 0 looks from +Z (the file's -Y, its front).
let startView = null;
const turntable = { target: new THREE.Vector3(), distance: 15, azimuth: 0, elevation: 0 };
const sphere = new THREE.Sphere();
const box = new THREE.Box3();

function resetView() {
  const view = startView || { eye: [0, 0, 15], target: [0, 0, 0], fov: 60 };
  const eye = new THREE.Vector3().fromArray(view.eye);
  turntable.target.fromArray(view.target);
  const offset = eye.sub(turntable.target);
  turntable.distance = offset.length() || 15;
  turntable.elevation = THREE.MathUtils.radToDeg(Math.asin(THREE.MathUtils.clamp(offset.y / turntable.distance, -1, 1)));
  turntable.azimuth = THREE.MathUtils.radToDeg(Math.atan2(-offset.x, offset.z));
  camera.fov = view.fov || 60;
  camera.near = view.near || 0.1;
  camera.far = view.far || 1000;
  placeCamera();
}

function placeCamera() {
  const a = THREE.MathUtils.degToRad(turntable.azimuth);
  const e = THREE.MathUtils.degToRad(turntable.elevation);
  const offset = new THREE.Vector3(-Math.sin(a) * Math.cos(e), Math.sin(e), Math.cos(a) * Math.cos(e));
  camera.position.copy(turntable.target).addScaledVector(offset, turntable.distance);
  // Straight up or down the up vector is the view's forward tilt, so the
  // view stays steady there.
  camera.up.set(Math.sin(a) * Math.sin(e), Math.cos(e), -Math.cos(a) * Math.sin(e));
  camera.lookAt(turntable.target);
  const { width, height } = viewSize();
  camera.aspect = width / height;
  // The near and far planes hold the whole model wherever the eye is.
  if (model && !sphere.isEmpty()) {
    const distance = camera.position.distanceTo(sphere.center);
    camera.far = Math.max(distance + sphere.radius * 1.01, 1e-6);
    camera.near = Math.max(distance - sphere.radius * 1.01, camera.far / 1e5);
  }
  camera.updateProjectionMatrix();
}

function measureModel() {
  box.setFromObject(model);
  if (box.isEmpty()) sphere.makeEmpty();
  else box.getBoundingSphere(sphere);
}

// While a model loads the view stands still: drawing the one before it
// would take the processor from the conversion.
let lastFrame = performance.now();
function frame(now) {
  const seconds = Math.min((now - lastFrame) / 1000, 0.25);
  lastFrame = now;
  if (!state.loading) {
    if (state.spinning && model) turntable.azimuth += 1;
    if (mixer && state.playing) mixer.update(seconds);
    draw();
  }
  requestAnimationFrame(frame);
}

function draw() {
  if (!renderer) return;
  const { width, height } = viewSize();
  const size = renderer.getSize(new THREE.Vector2());
  if (size.x !== width || size.y !== height) renderer.setSize(width, height, false);
  placeCamera();
  if (wire) for (const overlay of wire.children) overlay.matrix.copy(overlay.userData.follows.matrixWorld);
  renderer.render(scene, camera);
}

// ---- input -------------------------------------------------------------------

let drag = null;
ui.canvas.addEventListener('pointerdown', (event) => {
  if (event.button !== 0) return;
  drag = { x: event.clientX, y: event.clientY };
  state.spinning = false;
  ui.canvas.setPointerCapture(event.pointerId);
  ui.canvas.focus();
});
ui.canvas.addEventListener('pointermove', (event) => {
  if (!drag) return;
  turntable.azimuth += event.clientX - drag.x;
  turntable.elevation = THREE.MathUtils.clamp(turntable.elevation + (event.clientY - drag.y), -90, 90);
  drag = { x: event.clientX, y: event.clientY };
});
const endDrag = () => { drag = null; };
ui.canvas.addEventListener('pointerup', endDrag);
ui.canvas.addEventListener('pointercancel', endDrag);

// The wheel moves the eye and the target toward the point under the cursor
// (the nearest face there, else the plane through the target facing the
// eye), so that the point stays under the cursor.
const raycaster = new THREE.Raycaster();
ui.canvas.addEventListener('wheel', (event) => {
  event.preventDefault();
  if (!model) return;
  const rect = ui.canvas.getBoundingClientRect();
  const pointer = new THREE.Vector2(((event.clientX - rect.left) / rect.width) * 2 - 1,
                                    -((event.clientY - rect.top) / rect.height) * 2 + 1);
  placeCamera();
  raycaster.setFromCamera(pointer, camera);
  const hit = raycaster.intersectObject(model, true)[0];
  let point = hit ? hit.point : null;
  if (!point) {
    const normal = camera.getWorldDirection(new THREE.Vector3());
    point = raycaster.ray.intersectPlane(new THREE.Plane().setFromNormalAndCoplanarPoint(normal, turntable.target),
                                         new THREE.Vector3()) || turntable.target.clone();
  }
  const factor = event.deltaY < 0 ? WHEEL_STEP : 1 / WHEEL_STEP;
  const eye = camera.position.clone().sub(point).multiplyScalar(factor).add(point);
  turntable.target.sub(point).multiplyScalar(factor).add(point);
  turntable.distance = eye.distanceTo(turntable.target);
}, { passive: false });

// The keys that switch a part of the drawing on and off.
const SWITCHES = { t: 'textures', s: 'smoothing', w: 'wireframe', b: 'backFaces' };

document.addEventListener('keydown', (event) => {
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  const key = event.key;
  if (key === ']' || key === '[') {
    if (!ring.length || state.loading) return;
    current = (current + (key === ']' ? 1 : ring.length - 1)) % ring.length;
    showCurrent();
  } else if (key === 'Home') {
    resetView();
    state.spinning = !noSpin;
  } else if (SWITCHES[key.toLowerCase()]) {
    const name = SWITCHES[key.toLowerCase()];
    state[name] = !state[name];
    applySwitches();
  } else if (key === ' ') {
    state.playing = !state.playing;
  } else {
    return;
  }
  event.preventDefault();
  updateTexts();
});

// Dropped anywhere on the page.
let dragDepth = 0;
document.addEventListener('dragenter', (event) => {
  event.preventDefault();
  dragDepth += 1;
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => {
  dragDepth = Math.max(0, dragDepth - 1);
  if (!dragDepth) document.body.classList.remove('dragging');
});
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
});
document.addEventListener('drop', async (event) => {
  event.preventDefault();
  dragDepth = 0;
  document.body.classList.remove('dragging');
  state.dropStarted = performance.now();
  try {
    await addFiles(await entriesOf(event.dataTransfer));
  } catch (error) {
    fail(error);
  }
});

function opened(input) {
  input.addEventListener('change', async () => {
    state.dropStarted = performance.now();
    const found = [...input.files].map((file) => ({ path: file.webkitRelativePath || file.name, file }));
    // A folder's own models join the ring; its images at any depth are kept.
    for (const entry of found) entry.top = entry.path.split('/').length <= 2;
    input.value = '';
    try {
      await addFiles(found);
    } catch (error) {
      fail(error);
    }
  });
}
opened(ui.openFiles);
opened(ui.openFolder);

ui.download.addEventListener('click', () => {
  if (!state.glb || !state.shownPath) return;
  const name = state.shownPath.split('/').pop().replace(/\.[^.]*$/, '') + '.glb';
  const url = URL.createObjectURL(new Blob([state.glb], { type: 'model/gltf-binary' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
});

// ---- texts -------------------------------------------------------------------

function megabytes(bytes) {
  return bytes >= 1e6 ? (bytes / 1e6).toFixed(1) + ' MB' : Math.ceil(bytes / 1e3) + ' kB';
}

function showProgress(text, done, total) {
  ui.progress.classList.add('busy');
  ui.progressText.textContent = text + (done != null && total ? ` (${megabytes(done)} of ${megabytes(total)})` : '…');
  if (done != null && total) {
    ui.progressBar.max = total;
    ui.progressBar.value = done;
  } else {
    ui.progressBar.removeAttribute('value');
  }
}

function hideProgress() {
  ui.progress.classList.remove('busy');
}

// FILE:LINE: MESSAGE, or FILE: MESSAGE, as tessaly-dump --recover reports.
function lineText(path, entry) {
  return entry.line > 0 ? `${path}:${entry.line}: ${entry.message}` : `${path}: ${entry.message}`;
}

function showLines(entries) {
  ui.lines.replaceChildren(...entries.map((entry) => {
    const item = document.createElement('li');
    item.className = entry.error ? 'error' : entry.note ? 'note' : 'warning';
    item.textContent = entry.text || entry.message;
    return item;
  }));
}

// The window title file mode would show, and the texts of the panel.
function title() {
  if (!ring.length || !state.shownPath) return 'Tessaly';
  const name = state.shownPath.split('/').pop();
  let text = `${name} (${ring.indexOf(state.shownPath) + 1}/${ring.length}) - Tessaly`;
  const result = state.result;
  if (result && result.problem) {
    text += ' - ' + result.problem.message;
    if (result.problem.line > 0) text += ` (line ${result.problem.line})`;
  }
  const warnings = result ? result.lines.filter((entry) => !entry.error).length : 0;
  if (warnings === 1) text += ' - 1 warning';
  if (warnings > 1) text += ` - ${warnings} warnings`;
  if (result && result.nothingToDraw) text += ' - nothing to draw';
  return text;
}

function updateTexts() {
  document.title = title();
  ui.hint.classList.toggle('hidden', ring.length > 0);
  ui.download.disabled = !state.glb || state.loading;
  if (state.shownPath) {
    ui.name.textContent = state.shownPath.split('/').pop();
    ui.position.textContent = `${ring.indexOf(state.shownPath) + 1}/${ring.length}`;
  }
  const entries = [];
  const result = state.result;
  if (result && state.shownPath) {
    for (const entry of result.lines) entries.push({ ...entry, text: lineText(state.shownPath, entry) });
    for (const note of result.notes) entries.push({ note: true, text: lineText(state.shownPath, note) });
    if (result.nothingToDraw) entries.push({ note: true, text: `${state.shownPath}: nothing to draw` });
  }
  if (state.error) entries.push({ error: true, text: state.error });
  showLines(entries);
}

// ---- for the tests and the benchmark ---------------------------------------

window.tessalyPage = {
  // What the page shows, as data.
  state() {
    return {
      title: document.title, name: ui.name.textContent, position: ui.position.textContent,
      lines: [...ui.lines.children].map((item) => ({ kind: item.className, text: item.textContent })),
      loading: state.loading, loads: state.loads, shownPath: state.shownPath, ring: [...ring],
      current, error: state.error, textures: state.textures, smoothing: state.smoothing,
      wireframe: state.wireframe, backFaces: state.backFaces, playing: state.playing,
      spinning: state.spinning, animations: state.animations,
      animationTime: mixer ? mixer.time : null, webgl: !!renderer,
      noWebgl: ui.nogl.classList.contains('hidden') ? null : ui.nogl.textContent,
      glbBytes: state.glb ? state.glb.length : 0, times: state.times, dropStarted: state.dropStarted,
      camera: { azimuth: turntable.azimuth, elevation: turntable.elevation, distance: turntable.distance },
    };
  },
  // The picture of the model as drawn now (at animation time `time` when
  // given), as a PNG data URL.
  snapshot(time) {
    if (!renderer) return null;
    if (mixer && time != null) mixer.setTime(time);
    draw();
    return ui.canvas.toDataURL('image/png');
  },
};

updateTexts();
if (renderer) requestAnimationFrame(frame);
// The worker starts now, while the user picks a file.
startWorker();
