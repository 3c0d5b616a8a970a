// web-page-run.mjs URL: opens the browser build's page in headless chromium (the system's, found
// on PATH or in ZEPH_CHROMIUM), waits until the game has ended, and writes the game's standard
// output to stdout and its exit code as this process's. The game's stderr lines go to stderr.
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import path from 'node:path';

const require = createRequire(path.join(process.env.ZEPH_WEB_TOOLS ?? process.cwd(), 'package.json'));
const { chromium } = require('playwright-core');

const url = process.argv[2];
const timeoutMs = Number(process.env.ZEPH_PAGE_TIMEOUT_MS ?? 300000);
if (!url) {
  console.error('usage: node web-page-run.mjs URL');
  process.exit(2);
}
let executablePath = process.env.ZEPH_CHROMIUM;
if (!executablePath) {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      executablePath = execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
      if (executablePath) break;
    } catch {}
  }
}
if (!executablePath) {
  console.error('web-page-run: no chromium on PATH (set ZEPH_CHROMIUM)');
  process.exit(2);
}

const browser = await chromium.launch({
  executablePath,
  headless: true,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
let code = 1;
try {
  const page = await browser.newPage();
  page.on('console', (message) => { if (message.type() === 'warning' || message.type() === 'error') console.error(message.text()); });
  page.on('pageerror', (error) => console.error('page error: ' + error.message));
  const started = Date.now();
  await page.goto(url);
  await page.waitForSelector('body[data-exit]', { timeout: timeoutMs });
  const exit = await page.evaluate(() => document.body.dataset.exit);
  const out = await page.evaluate(() => document.getElementById('out').textContent);
  process.stdout.write(out.length ? out + '\n' : '');
  console.error(`web-page-run: ended with ${exit} after ${Date.now() - started} ms`);
  code = /^\d+$/.test(exit) ? Number(exit) : 1;
} finally {
  await browser.close();
}
process.exit(code);
