#!/usr/bin/env node
// Renders a glTF file with three.js (web/node_modules/three, GLTFLoader) in
// headless Chromium and writes the picture as PNG: what a three.js user sees
// of a converted model, for comparing with file mode's screenshot.
//
//   node tests/gltf_checks/render_three.mjs --camera JSON --out PNG [options] MODEL
//
//   MODEL            a .glb, or a .gltf with its files beside it
//   --camera JSON    the camera, as JSON text or a file holding it:
//                    {"eye": [x, y, z], "target": [x, y, z], "up": [x, y, z],
//                     "fov": DEGREES, "near": N, "far": F}
//                    in the model's glTF (Y-up) world; fov is vertical
//   --out PNG        where the picture goes
//   --clear R,G,B    the clear colour as display values 0..1
//                    (default 0.5,0.7,0.8, the viewer's)
//   --size WxH       the picture's size (default 800x600)
//   --chromium PATH  the browser (default /usr/bin/chromium)
//   --requests FILE  writes the page's requests there as JSON
//
// The light follows file mode's: a white directional light from the
// viewer's direction, diffuse 0.8, and an ambient light of 0.2. three.js's
// lights are physical (a light of intensity pi gives a white surface facing
// it its own colour), so the intensities are those times pi. There is no
// specular term to set: glTF's materials carry their own.
//
// The page, three.js and the model come from a server on 127.0.0.1; any
// other request fails the run. Prints what was drawn (meshes, triangles,
// materials, textures) and the requests. Exit code 0 when the picture is
// written, 1 on any failure, 2 on a bad command line.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { WEB_MODULES, guardRequests, launchBrowser, serve } from '../browser/headless.mjs';

const USAGE = 'usage: node render_three.mjs --camera JSON --out PNG [--clear R,G,B] [--size WxH] ' +
              '[--chromium PATH] [--requests FILE] MODEL';

class UsageError extends Error {}

function parseArgs(argv) {
  const options = { clear: [0.5, 0.7, 0.8], width: 800, height: 600, chromium: undefined };
  const rest = [];
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new UsageError(`${arg} needs a value`);
      return argv[++i];
    };
    if (arg === '--camera') options.camera = value();
    else if (arg === '--out') options.out = value();
    else if (arg === '--chromium') options.chromium = value();
    else if (arg === '--requests') options.requests = value();
    else if (arg === '--clear') {
      const parts = value().split(',').map(Number);
      if (parts.length !== 3 || parts.some((c) => !(c >= 0 && c <= 1)))
        throw new UsageError('--clear takes three numbers from 0 to 1: R,G,B');
      options.clear = parts;
    } else if (arg === '--size') {
      const m = /^(\d{1,5})x(\d{1,5})$/.exec(value());
      if (!m || +m[1] < 1 || +m[2] < 1) throw new UsageError('--size takes WIDTHxHEIGHT');
      options.width = +m[1];
      options.height = +m[2];
    } else if (arg === '-h' || arg === '--help') {
      console.log(USAGE);
      process.exit(0);
    } else if (arg.startsWith('-')) throw new UsageError(`unknown option ${arg}`);
    else rest.push(arg);
  }
  if (rest.length !== 1) throw new UsageError('one model file is needed');
  if (!options.camera) throw new UsageError('--camera is needed');
  if (!options.out) throw new UsageError('--out is needed');
  options.model = path.resolve(rest[0]);
  options.camera = parseCamera(options.camera);
  return options;
}

// The camera from JSON text or a file of it, checked.
export function parseCamera(text) {
  let camera;
  try {
    camera = JSON.parse(text.trimStart().startsWith('{') ? text : fs.readFileSync(text, 'utf8'));
  } catch (error) {
    throw new UsageError(`--camera: ${error.message}`);
  }
  const vector = (name) => {
    const v = camera[name];
    if (!Array.isArray(v) || v.length !== 3 || !v.every(Number.isFinite))
      throw new UsageError(`--camera: "${name}" must be three numbers`);
  };
  ['eye', 'target', 'up'].forEach(vector);
  if (!(camera.fov > 0 && camera.fov < 180)) throw new UsageError('--camera: "fov" must lie between 0 and 180');
  if (!(camera.near > 0 && camera.far > camera.near))
    throw new UsageError('--camera: "near" and "far" must satisfy 0 < near < far');
  return camera;
}

// The page: three.js from the server's /three/, and one function the driver
// calls with the model's URL and the view.
const PAGE = `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>three.js render</title><link rel="icon" href="data:,">
<style>html, body { margin: 0; background: #000; } canvas { display: block; }</style>
<script type="importmap">
{ "imports": { "three": "/three/build/three.module.js", "three/addons/": "/three/examples/jsm/" } }
</script>
<script type="module">
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';

window.tessalyRender = async ({ model, camera, clear, width, height, light }) => {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  document.body.appendChild(canvas);
  let renderer;
  try {
    renderer = new THREE.WebGLRenderer({ canvas, antialias: false, alpha: false,
                                         preserveDrawingBuffer: true });
  } catch (error) {
    throw new Error('WebGL is not available: ' + error.message);
  }
  renderer.setPixelRatio(1);
  renderer.setSize(width, height, false);
  renderer.outputColorSpace = THREE.SRGBColorSpace;
  renderer.toneMapping = THREE.NoToneMapping;
  renderer.setClearColor(new THREE.Color().setRGB(clear[0], clear[1], clear[2], THREE.SRGBColorSpace), 1);

  const gltf = await new GLTFLoader().loadAsync(model);
  const scene = new THREE.Scene();
  scene.add(gltf.scene);

  const view = new THREE.PerspectiveCamera(camera.fov, width / height, camera.near, camera.far);
  view.position.fromArray(camera.eye);
  view.up.fromArray(camera.up);
  view.lookAt(new THREE.Vector3().fromArray(camera.target));
  // From the viewer's direction: the light and its target ride with the camera.
  const sun = new THREE.DirectionalLight(0xffffff, light.diffuse * Math.PI);
  sun.position.set(0, 0, 1);
  view.add(sun);
  view.add(sun.target);
  scene.add(view);
  scene.add(new THREE.AmbientLight(0xffffff, light.ambient * Math.PI));

  renderer.render(scene, view);

  const drawn = { meshes: 0, triangles: 0, materials: new Set(), textures: new Set() };
  scene.traverse((object) => {
    if (!object.isMesh) return;
    drawn.meshes += 1;
    const g = object.geometry;
    drawn.triangles += (g.index ? g.index.count : g.attributes.position.count) / 3;
    for (const m of [object.material].flat()) {
      drawn.materials.add(m);
      if (m.map) drawn.textures.add(m.map.source);
    }
  });
  const png = canvas.toDataURL('image/png');
  renderer.dispose();
  return { png, meshes: drawn.meshes, triangles: drawn.triangles, materials: drawn.materials.size,
           textures: drawn.textures.size, revision: THREE.REVISION };
};
window.tessalyReady = true;
</script>
</head><body></body></html>
`;

export async function render(options) {
  const three = path.join(WEB_MODULES, 'three');
  if (!fs.existsSync(path.join(three, 'build', 'three.module.js')))
    throw new Error(`three.js is not installed in ${WEB_MODULES} (scripts/npm-install.sh installs it)`);
  if (!fs.statSync(options.model, { throwIfNoEntry: false })?.isFile())
    throw new Error(`${options.model}: no such file`);
  const server = await serve({
    '/': { type: 'text/html; charset=utf-8', body: PAGE },
    '/three/': three,
    '/model/': path.dirname(options.model),
  });
  let browser;
  const problems = [];
  try {
    browser = await launchBrowser({ executablePath: options.chromium, width: options.width,
                                    height: options.height });
    const page = await browser.browser.newPage();
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
    });
    const requests = await guardRequests(page, [server.origin + '/']);
    await page.goto(server.origin + '/', { waitUntil: 'load', timeout: 60000 });
    await page.waitForFunction('window.tessalyReady === true', { timeout: 60000 });
    const result = await page.evaluate((params) => window.tessalyRender(params), {
      model: '/model/' + encodeURIComponent(path.basename(options.model)),
      camera: options.camera,
      clear: options.clear,
      width: options.width,
      height: options.height,
      light: { diffuse: 0.8, ambient: 0.2 },
    });
    const png = Buffer.from(result.png.replace(/^data:image\/png;base64,/, ''), 'base64');
    fs.writeFileSync(options.out, png);
    if (options.requests) fs.writeFileSync(options.requests, JSON.stringify(requests, null, 1) + '\n');
    const refused = requests.filter((r) => !r.allowed);
    for (const r of refused) problems.push(`request outside ${server.origin}: ${r.url}`);
    delete result.png;
    return { ...result, requests: requests.length, refused: refused.length, problems };
  } finally {
    if (browser) await browser.close();
    await server.close();
  }
}

async function main(argv) {
  let options;
  try {
    options = parseArgs(argv);
  } catch (error) {
    if (!(error instanceof UsageError)) throw error;
    console.error(`render_three.mjs: ${error.message}\n${USAGE}`);
    return 2;
  }
  try {
    const r = await render(options);
    console.log(`${options.model}: three.js r${r.revision}, ${r.meshes} meshes, ${r.triangles} triangles, ` +
                `${r.materials} materials, ${r.textures} textures; ${r.requests} requests, ` +
                `${r.refused} refused; picture in ${options.out}`);
    for (const p of r.problems) console.error(`render_three.mjs: ${p}`);
    return r.problems.length ? 1 : 0;
  } catch (error) {
    console.error(`render_three.mjs: ${options.model}: ${error.message ?? error}`);
    return 1;
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url))
  process.exitCode = await main(process.argv.slice(2));
