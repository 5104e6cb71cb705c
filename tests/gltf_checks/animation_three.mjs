#!/usr/bin/env node
// Plays a converted file's animation with three.js's AnimationMixer in Node
// (web/node_modules/three, GLTFLoader; no browser) and compares every
// node's world matrix, at each time of a table, with Tessaly's own
// evaluator's (as animation_world_json prints it).
//
//   node tests/gltf_checks/animation_three.mjs [--tolerance T] GLB WORLDS_JSON
//
// Two differences at each node and time, as shares of the model's size:
// - points: how far apart the two put the points the node carries (its
//   origin and the corners of its vertices' box, which the evaluator places
//   at world x inverse(*NODE_TM) x point and three.js at world x
//   inverse(rest world) x point, its vertices being stored in the frame of
//   its rest pose): what a user sees. This is the one checked.
// - matrices: the largest difference of the matrices' turning parts plus
//   that of their translations over the size. It also counts the skew that
//   *NODE_TM's rounding leaves in the evaluator's rest scale, which glTF's
//   scale cannot hold, and is printed.
// A node the converter samples at every frame (a TCB track on it or a
// parent) is compared on frames only: between them a LINEAR sampler stands
// for the curve. Nodes
// are matched by their names in the GLB, the k-th node of a name with the
// evaluator's k-th. Images are left out before loading (Node has no image
// decoder, and they play no part). Prints the largest difference and where
// it is. Exit code 0 when it is at most T (default 1e-4), 1 otherwise or on
// any failure, 2 on a bad command line.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const THREE_DIR = fs.realpathSync(path.join(HERE, '..', '..', 'web', 'node_modules', 'three'));
const THREE = await import(pathToFileURL(path.join(THREE_DIR, 'build', 'three.module.js')).href);
const { GLTFLoader } = await import(
  pathToFileURL(path.join(THREE_DIR, 'examples', 'jsm', 'loaders', 'GLTFLoader.js')).href);

// The GLB's JSON and binary chunks.
function splitGlb(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (view.getUint32(0, true) !== 0x46546c67) throw new Error('not a GLB file');
  let offset = 12;
  let json = null;
  let bin = null;
  while (offset + 8 <= bytes.byteLength) {
    const length = view.getUint32(offset, true);
    const type = view.getUint32(offset + 4, true);
    const chunk = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 0x4e4f534a) json = JSON.parse(Buffer.from(chunk).toString('utf8'));
    else if (type === 0x004e4942) bin = chunk;
    offset += 8 + length;
  }
  if (!json) throw new Error('no JSON chunk');
  return { json, bin };
}

// The same file without images, textures and their references, as a GLB.
function withoutImages({ json, bin }) {
  delete json.images;
  delete json.textures;
  delete json.samplers;
  for (const material of json.materials || []) {
    if (material.pbrMetallicRoughness) delete material.pbrMetallicRoughness.baseColorTexture;
    delete material.emissiveTexture;
  }
  let text = Buffer.from(JSON.stringify(json), 'utf8');
  const pad = (4 - (text.length % 4)) % 4;
  text = Buffer.concat([text, Buffer.alloc(pad, 0x20)]);
  const header = Buffer.alloc(12);
  const jsonHead = Buffer.alloc(8);
  jsonHead.writeUInt32LE(text.length, 0);
  jsonHead.writeUInt32LE(0x4e4f534a, 4);
  const chunks = [jsonHead, text];
  if (bin) {
    const binHead = Buffer.alloc(8);
    binHead.writeUInt32LE(bin.length, 0);
    binHead.writeUInt32LE(0x004e4942, 4);
    chunks.push(binHead, Buffer.from(bin));
  }
  const body = Buffer.concat(chunks);
  header.writeUInt32LE(0x46546c67, 0);
  header.writeUInt32LE(2, 4);
  header.writeUInt32LE(12 + body.length, 8);
  const all = Buffer.concat([header, body]);
  return all.buffer.slice(all.byteOffset, all.byteOffset + all.byteLength);
}

function matrixDifference(a, b, size) {
  let turn = 0;
  let move = 0;
  for (let c = 0; c < 3; ++c)
    for (let r = 0; r < 3; ++r) turn = Math.max(turn, Math.abs(a[4 * c + r] - b[4 * c + r]));
  for (let r = 0; r < 3; ++r) move = Math.max(move, Math.abs(a[12 + r] - b[12 + r]));
  return turn + move / size;
}

async function main(argv) {
  let tolerance = 1e-4;
  const rest = [];
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--tolerance' && i + 1 < argv.length) tolerance = Number(argv[++i]);
    else rest.push(argv[i]);
  }
  if (rest.length !== 2 || !(tolerance >= 0)) {
    console.error('usage: node animation_three.mjs [--tolerance T] GLB WORLDS_JSON');
    return 2;
  }
  const [glbPath, worldsPath] = rest;
  const glb = splitGlb(new Uint8Array(fs.readFileSync(glbPath)));
  const names = (glb.json.nodes || []).map((n) => n.name);
  const expected = JSON.parse(fs.readFileSync(worldsPath, 'utf8'));
  const gltf = await new GLTFLoader().parseAsync(withoutImages(glb), '');

  // glTF node index -> object, and the evaluator's nodes to glTF nodes.
  const objects = new Map();
  gltf.scene.traverse((object) => {
    const association = gltf.parser.associations.get(object);
    if (association && association.nodes !== undefined && !objects.has(association.nodes))
      objects.set(association.nodes, object);
  });
  const seen = new Map();
  const matched = expected.nodes.map((name) => {
    const k = seen.get(name) || 0;
    seen.set(name, k + 1);
    let count = 0;
    for (let i = 1; i < names.length; ++i)
      if (names[i] === name && count++ === k) return objects.get(i);
    return undefined;
  });
  const missing = expected.nodes.filter((_, i) => !matched[i]);
  if (missing.length) {
    console.error(`${glbPath}: no glTF node for ${missing.map((n) => JSON.stringify(n)).join(', ')}`);
    return 1;
  }

  // Each node's points in its frame: the evaluator's (inverse *NODE_TM) and
  // glTF's (inverse rest world, before any animation acts).
  gltf.scene.updateMatrixWorld(true);
  const carried = matched.map((object, n) => {
    const evaluator = new THREE.Matrix4().fromArray(expected.rest[n]).invert();
    const gltfRest = object.matrixWorld.clone().invert();
    return expected.points[n].map((p) => {
      const point = new THREE.Vector3(...p);
      return [point.clone().applyMatrix4(evaluator), point.clone().applyMatrix4(gltfRest)];
    });
  });

  const mixer = new THREE.AnimationMixer(gltf.scene);
  const actions = gltf.animations.map((clip) => {
    const action = mixer.clipAction(clip);
    action.setLoop(THREE.LoopOnce, 1);
    action.clampWhenFinished = true;
    return action;
  });
  const size = expected.size > 0 ? expected.size : 1;
  let worst = { value: 0, node: '', time: 0 };
  let worstMatrix = { value: 0, node: '', time: 0 };
  const world = new THREE.Matrix4();
  const a = new THREE.Vector3();
  const b = new THREE.Vector3();
  expected.times.forEach((time, t) => {
    for (const action of actions) {
      action.reset();
      action.play();
    }
    mixer.setTime(time);
    gltf.scene.updateMatrixWorld(true);
    const frames = time / expected.frameSeconds;
    const onFrame = Math.abs(frames - Math.round(frames)) < 1e-6;
    matched.forEach((object, n) => {
      if (expected.framesOnly[n] && !onFrame) return;
      const m = matrixDifference(object.matrixWorld.elements, expected.worlds[t][n], size);
      if (!(m <= worstMatrix.value)) worstMatrix = { value: m, node: expected.nodes[n], time };
      world.fromArray(expected.worlds[t][n]);
      for (const [inEvaluator, inGltf] of carried[n]) {
        a.copy(inEvaluator).applyMatrix4(world);
        b.copy(inGltf).applyMatrix4(object.matrixWorld);
        const value = a.distanceTo(b) / size;
        if (!(value <= worst.value)) worst = { value, node: expected.nodes[n], time };
      }
    });
  });
  const where = (w) => `${JSON.stringify(w.node)} at ${w.time.toFixed(4)} s`;
  console.log(`${path.basename(glbPath)}: ${expected.nodes.length} nodes, ${expected.times.length} ` +
              `times, ${gltf.animations.length} animation(s); largest difference of the model's ` +
              `size: points ${worst.value.toExponential(2)} (${where(worst)}), matrices ` +
              `${worstMatrix.value.toExponential(2)} (${where(worstMatrix)})`);
  return worst.value <= tolerance ? 0 : 1;
}

main(process.argv.slice(2)).then((code) => process.exit(code), (error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
