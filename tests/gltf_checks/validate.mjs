#!/usr/bin/env node
// Runs the Khronos glTF validator (npm gltf-validator, from web/node_modules)
// on glTF files and prints what it finds.
//
//   node tests/gltf_checks/validate.mjs [--quiet] PATH...
//
// A path is a .glb or .gltf file, or a folder standing for every such file
// below it. A .gltf file's buffers and images are read from beside it, by
// their relative URIs; a URI with a scheme, an absolute path or one that
// leads out of the file's folder is refused, and the validator reports it as
// an error. Each issue prints as
//
//   FILE: SEVERITY CODE POINTER: MESSAGE
//
// and each file ends with a line of totals. Infos and hints print as well,
// except with --quiet, which keeps only errors, warnings and the totals.
// Exit code: 0 when no file has an error or a warning, 1 when one has (or
// cannot be read), 2 on a bad command line.

import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const modules = path.resolve(here, '../../web/node_modules');
const require = createRequire(path.join(modules, 'index.js'));

const SEVERITIES = ['error', 'warning', 'info', 'hint'];

function usage(message) {
  if (message) console.error(`validate.mjs: ${message}`);
  console.error('usage: node validate.mjs [--quiet] PATH...');
  process.exit(2);
}

// The .glb and .gltf files of a path, sorted, a folder's recursively.
function gltfFiles(target) {
  let stat;
  try {
    stat = fs.statSync(target);
  } catch (error) {
    return [{ file: target, error: error.message }];
  }
  if (!stat.isDirectory()) return [{ file: target }];
  const found = [];
  for (const name of fs.readdirSync(target).sort()) {
    const child = path.join(target, name);
    if (fs.statSync(child).isDirectory()) found.push(...gltfFiles(child));
    else if (/\.(glb|gltf)$/i.test(name)) found.push({ file: child });
  }
  return found;
}

// Reads a resource that a file names by a relative URI, from the file's
// folder or below it.
function resourceReader(file) {
  const folder = path.resolve(path.dirname(file));
  return async (uri) => {
    if (/^[a-z][a-z0-9+.-]*:/i.test(uri) || uri.startsWith('/') || uri.startsWith('\\'))
      throw new Error(`not a relative URI: ${uri}`);
    let decoded;
    try {
      decoded = decodeURIComponent(uri);
    } catch {
      throw new Error(`badly escaped URI: ${uri}`);
    }
    const target = path.resolve(folder, decoded);
    if (target !== folder && !target.startsWith(folder + path.sep))
      throw new Error(`URI leads out of the file's folder: ${uri}`);
    return new Uint8Array(await fs.promises.readFile(target));
  };
}

async function validate(validator, file, quiet) {
  const bytes = new Uint8Array(await fs.promises.readFile(file));
  const report = await validator.validateBytes(bytes, {
    uri: path.basename(file),
    format: /\.glb$/i.test(file) ? 'glb' : 'gltf',
    maxIssues: 0,
    writeTimestamp: false,
    externalResourceFunction: resourceReader(file),
  });
  const issues = report.issues;
  for (const m of issues.messages) {
    if (quiet && m.severity > 1) continue;
    const where = m.pointer ?? (m.offset !== undefined ? `@${m.offset}` : '');
    console.log(`${file}: ${SEVERITIES[m.severity] ?? m.severity} ${m.code} ${where}: ${m.message}`);
  }
  console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
              `${issues.numInfos} infos, ${issues.numHints} hints`);
  return issues;
}

async function main(argv) {
  const quiet = argv.includes('--quiet');
  const paths = argv.filter((a) => a !== '--quiet');
  const unknown = paths.find((a) => a.startsWith('-'));
  if (unknown) usage(`unknown option ${unknown}`);
  if (paths.length === 0) usage('no file given');

  let validator;
  try {
    validator = require('gltf-validator');
  } catch (error) {
    console.error(`validate.mjs: the glTF validator is not installed in ${modules} ` +
                  `(scripts/npm-install.sh installs it): ${error.message}`);
    return 1;
  }

  const files = paths.flatMap(gltfFiles);
  if (files.length === 0) {
    console.error(`validate.mjs: no .glb or .gltf file in ${paths.join(', ')}`);
    return 1;
  }
  const totals = { files: 0, errors: 0, warnings: 0, failing: 0 };
  for (const { file, error } of files) {
    totals.files += 1;
    let issues;
    try {
      if (error) throw new Error(error);
      issues = await validate(validator, file, quiet);
    } catch (failure) {
      console.log(`${file}: cannot be validated: ${failure.message ?? failure}`);
      totals.errors += 1;
      totals.failing += 1;
      continue;
    }
    totals.errors += issues.numErrors;
    totals.warnings += issues.numWarnings;
    if (issues.numErrors + issues.numWarnings > 0) totals.failing += 1;
  }
  console.log(`validated ${totals.files} files with glTF validator ${validator.version()}: ` +
              `${totals.errors} errors, ${totals.warnings} warnings, ` +
              `${totals.failing} files with either`);
  return totals.failing > 0 ? 1 : 0;
}

process.exitCode = await main(process.argv.slice(2));
