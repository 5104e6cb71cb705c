#!/usr/bin/env node
// Drives Tessaly's page (out/tessaly-web/index.html, opened from file://) in
// headless Chromium through a plan of steps, as a user would: files dropped
// on the page through its own drop handler (a DragEvent whose DataTransfer
// holds File objects made in the page), or picked with its file button; keys
// pressed; the "Download .glb" button clicked and the browser's download
// kept. Writes what the page showed after each step to OUT/report.json, its
// pictures to OUT/LABEL.png and the downloads to OUT/LABEL.glb.
//
//   node tests/web/page_driver.mjs --page INDEX.html --plan PLAN.json --out OUT [--chromium PATH]
//
// PLAN.json: { "hash": "#...", "chromiumArgs": [...], "steps": [STEP...] }
// (the page's address ends with the hash; the browser gets the arguments),
// each STEP one of
//   { "label": L, "drop": [{ "disk": FILE, "name": NAME }...] }
//       the files dropped at once (NAME: the File's name; default the disk
//       file's name); waits until the page has shown the first model
//   { "label": L, "upload": [FILE...] }   the same through the file button
//   { "label": L, "uploadFolder": DIR }   a folder through the folder button
//   { "label": L, "key": KEY }            a key press; for [ and ] waits for
//                                         the next file to be shown
//   { "label": L, "snapshot": true, "time": SECONDS, "download": true }
//       (with any of the above) the picture of the canvas after the step
//       (at that animation time), the GLB downloaded
//   { "label": L, "screenshot": true }   (with any) the whole window as
//                                         OUT/LABEL-window.png
//   { "label": L, "drag": [DX, DY] }     a left drag from the middle
//   { "label": L, "wait": MS }           lets the page run that long
//   { "label": L, "frames": true }       two pictures 0.5 s apart (animation)
// The report holds per step the page's state (tessalyPage.state()) and the
// requests the page made, each allowed only inside the page's own folder.
// Exit code 0 when every step ran, 1 otherwise, 2 on a bad command line.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { guardRequests, launchBrowser } from '../browser/headless.mjs';

const USAGE = 'usage: node page_driver.mjs --page INDEX.html --plan PLAN.json --out OUT [--chromium PATH]';
const STEP_TIMEOUT = Number(process.env.TESSALY_WEB_TIMEOUT_MS || 600000);

function parseArgs(argv) {
  const options = {};
  for (let i = 0; i < argv.length; ++i) {
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${argv[i]} needs a value`);
      return argv[++i];
    };
    if (argv[i] === '--page') options.page = path.resolve(value());
    else if (argv[i] === '--plan') options.plan = value();
    else if (argv[i] === '--out') options.out = path.resolve(value());
    else if (argv[i] === '--chromium') options.chromium = value();
    else throw new Error(`unknown argument ${argv[i]}`);
  }
  if (!options.page || !options.plan || !options.out) throw new Error('--page, --plan and --out are needed');
  return options;
}

const pageState = (page) => page.evaluate(() => window.tessalyPage.state());

// Waits until the page has finished a load started after `before` loads (or
// reported an error).
async function waitShown(page, before) {
  await page.waitForFunction(
    (loads) => {
      const s = window.tessalyPage.state();
      return !s.loading && (s.loads > loads || s.error !== null);
    },
    { timeout: STEP_TIMEOUT, polling: 50 }, before);
}

async function drop(page, files) {
  const payload = files.map((file) => ({
    name: file.name || path.basename(file.disk),
    base64: fs.readFileSync(file.disk).toString('base64'),
  }));
  await page.evaluate((files) => {
    const transfer = new DataTransfer();
    for (const file of files) {
      const bytes = Uint8Array.from(atob(file.base64), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], file.name));
    }
    const target = document.getElementById('view');
    for (const type of ['dragenter', 'dragover', 'drop'])
      target.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, payload);
}

async function download(page, session, folder, label) {
  const target = path.join(folder, `download-${label}`);
  fs.rmSync(target, { recursive: true, force: true });
  fs.mkdirSync(target, { recursive: true });
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: target, eventsEnabled: true });
  const done = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the download did not finish')), 60000);
    session.on('Browser.downloadProgress', (event) => {
      if (event.state === 'completed') { clearTimeout(timer); resolve(); }
      if (event.state === 'canceled') { clearTimeout(timer); reject(new Error('the download was cancelled')); }
    });
  });
  await page.click('#download');
  await done;
  const [name] = fs.readdirSync(target);
  const glb = path.join(folder, `${label}.glb`);
  fs.renameSync(path.join(target, name), glb);
  fs.rmSync(target, { recursive: true, force: true });
  return { name, file: glb };
}

async function picture(page, folder, label, time) {
  const url = await page.evaluate((time) => window.tessalyPage.snapshot(time), time ?? null);
  if (!url) return null;
  const file = path.join(folder, `${label}.png`);
  fs.writeFileSync(file, Buffer.from(url.replace(/^data:image\/png;base64,/, ''), 'base64'));
  return file;
}

async function run(options) {
  const plan = JSON.parse(fs.readFileSync(options.plan, 'utf8'));
  fs.mkdirSync(options.out, { recursive: true });
  const folderUrl = pathToFileURL(path.dirname(options.page)).href + '/';
  const browser = await launchBrowser({ executablePath: options.chromium, extraArgs: plan.chromiumArgs || [] });
  const report = { page: options.page, folder: folderUrl, steps: [], problems: [] };
  try {
    const page = await browser.browser.newPage();
    page.on('pageerror', (error) => report.problems.push(`page error: ${error.message}`));
    page.on('console', (message) => {
      if (message.type() === 'error') report.problems.push(`console error: ${message.text()}`);
    });
    report.requests = await guardRequests(page, [folderUrl]);
    const session = await browser.browser.target().createCDPSession();
    const started = Date.now();
    await page.goto(pathToFileURL(options.page).href + (plan.hash || ''), { waitUntil: 'load', timeout: 60000 });
    await page.waitForFunction(() => window.tessalyPage !== undefined, { timeout: 60000 });
    report.opened = { milliseconds: Date.now() - started, state: await pageState(page) };

    for (const step of plan.steps) {
      const record = { label: step.label };
      const before = (await pageState(page)).loads;
      const t0 = Date.now();
      if (step.drop) {
        await drop(page, step.drop);
        await waitShown(page, before);
      } else if (step.upload || step.uploadFolder) {
        const input = await page.$(step.upload ? '#open-files' : '#open-folder');
        await input.uploadFile(...(step.upload || [step.uploadFolder]));
        await waitShown(page, before);
      } else if (step.key) {
        await page.focus('#view');
        await page.keyboard.press(step.key);
        if (step.key === '[' || step.key === ']') await waitShown(page, before);
      } else if (step.drag) {
        const box = await (await page.$('#view')).boundingBox();
        const x = box.x + box.width / 2, y = box.y + box.height / 2;
        await page.mouse.move(x, y);
        await page.mouse.down();
        await page.mouse.move(x + step.drag[0], y + step.drag[1], { steps: 8 });
        await page.mouse.up();
      } else if (step.wait) {
        await new Promise((resolve) => setTimeout(resolve, step.wait));
      }
      record.milliseconds = Date.now() - t0;
      record.state = await pageState(page);
      if (step.snapshot) record.picture = await picture(page, options.out, step.label, step.time);
      if (step.screenshot) {
        record.screenshot = path.join(options.out, `${step.label}-window.png`);
        await page.screenshot({ path: record.screenshot });
      }
      if (step.frames) {
        record.frames = [await picture(page, options.out, `${step.label}-a`)];
        await new Promise((resolve) => setTimeout(resolve, 500));
        record.frames.push(await picture(page, options.out, `${step.label}-b`));
        record.framesState = await pageState(page);
      }
      if (step.download) record.download = await download(page, session, options.out, step.label);
      report.steps.push(record);
    }
  } finally {
    await browser.close();
    // The WebAssembly comes inlined as a data: URL: its start says enough.
    for (const request of report.requests || [])
      if (request.url.length > 200) request.url = request.url.slice(0, 200) + '…';
    fs.writeFileSync(path.join(options.out, 'report.json'), JSON.stringify(report, null, 1) + '\n');
  }
  return report;
}

async function main(argv) {
  let options;
  try {
    options = parseArgs(argv);
  } catch (error) {
    console.error(`page_driver.mjs: ${error.message}\n${USAGE}`);
    return 2;
  }
  try {
    const report = await run(options);
    for (const p of report.problems) console.error(`page_driver.mjs: ${p}`);
    return 0;
  } catch (error) {
    console.error(`page_driver.mjs: ${error.stack || error}`);
    return 1;
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url))
  process.exitCode = await main(process.argv.slice(2));
