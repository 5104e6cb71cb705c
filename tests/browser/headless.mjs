// Headless Chromium for the checks that need a browser: Debian's chromium
// driven through puppeteer-core (from web/node_modules; it uses the system's
// browser and downloads none), a static server on 127.0.0.1 for the pages and
// their files, and a guard that logs every request a page makes and lets
// only those to the given origins through.
//
// Nothing here reaches past this machine: the server listens on the
// loopback address only, a page's requests elsewhere are aborted (and
// reported), and the browser's own traffic is sent to a proxy address on
// which nothing listens, so it fails here rather than leave.

import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const WEB_MODULES = path.resolve(here, '../../web/node_modules');
const require = createRequire(path.join(WEB_MODULES, 'index.js'));

export const DEFAULT_CHROMIUM = '/usr/bin/chromium';

// What this machine's Chromium needs to draw WebGL without a GPU, and what
// keeps it from any traffic of its own.
export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--no-default-browser-check',
  '--disable-domain-reliability',
  '--disable-breakpad',
  // A dead proxy for everything but the loopback address: a request that
  // slips past the guard fails on this machine.
  '--proxy-server=127.0.0.1:9',
  '--proxy-bypass-list=127.0.0.1',
];

export function loadPuppeteer() {
  try {
    return require('puppeteer-core');
  } catch (error) {
    throw new Error(`puppeteer-core is not installed in ${WEB_MODULES} ` +
                    `(scripts/npm-install.sh installs it): ${error.message}`);
  }
}

// Starts Chromium headless with a fresh profile folder, removed by close().
// The browser is reached through a pipe, so no debugging port is opened.
export async function launchBrowser({ executablePath = DEFAULT_CHROMIUM, width = 800, height = 600,
                                      extraArgs = [] } = {}) {
  if (!fs.existsSync(executablePath))
    throw new Error(`no browser at ${executablePath} (Debian's chromium package puts it there)`);
  const puppeteer = loadPuppeteer();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tessaly-chromium-'));
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath,
      headless: true,
      pipe: true,
      userDataDir: profile,
      // headless: true adds --headless=new.
      args: [...CHROMIUM_ARGS, `--window-size=${width},${height}`, ...extraArgs],
      defaultViewport: { width, height, deviceScaleFactor: 1 },
      timeout: 60000,
    });
  } catch (error) {
    fs.rmSync(profile, { recursive: true, force: true });
    throw error;
  }
  return {
    browser,
    async close() {
      try {
        await browser.close();
      } finally {
        fs.rmSync(profile, { recursive: true, force: true });
      }
    },
  };
}

// Logs every request the page makes and lets through only those whose URL
// starts with one of `allowed` (data: and blob: URLs stay inside the page
// and pass too); the others are aborted. Returns the log: { url, type,
// allowed } per request, in order.
export async function guardRequests(page, allowed) {
  const log = [];
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = request.url();
    const ok = url.startsWith('data:') || url.startsWith('blob:') ||
               allowed.some((prefix) => url.startsWith(prefix));
    log.push({ url, type: request.resourceType(), allowed: ok });
    if (ok) request.continue();
    else request.abort('blockedbyclient');
  });
  return log;
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.glb': 'model/gltf-binary',
  '.gltf': 'model/gltf+json',
  '.bin': 'application/octet-stream',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.wasm': 'application/wasm',
};

// A static server on 127.0.0.1 at a free port. `routes` maps a URL path
// prefix ("/three/") to a folder, or an exact path ("/") to
// { type, body }. Paths that leave their folder, and all else, get 404.
// Resolves to { origin, close() }.
export function serve(routes) {
  const server = http.createServer((req, res) => {
    let pathname;
    try {
      pathname = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    const exact = routes[pathname];
    if (exact && typeof exact === 'object') {
      res.writeHead(200, { 'Content-Type': exact.type, 'Cache-Control': 'no-store' }).end(exact.body);
      return;
    }
    for (const [prefix, folder] of Object.entries(routes)) {
      if (typeof folder !== 'string' || !prefix.endsWith('/') || !pathname.startsWith(prefix)) continue;
      const root = path.resolve(folder);
      const file = path.resolve(root, pathname.slice(prefix.length));
      if (!file.startsWith(root + path.sep)) break;
      fs.readFile(file, (error, body) => {
        if (error) {
          res.writeHead(404).end();
          return;
        }
        const type = TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
        res.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' }).end(body);
      });
      return;
    }
    res.writeHead(404).end();
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        origin: `http://127.0.0.1:${port}`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}
