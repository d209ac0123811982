// The page's share of bench/web.sh: loads the page with ?url=FILE in
// headless Chromium, and prints, per run, the ms from the run's start to its
// first wait (the extents pass and the first drawing, as backplot-render's
// whole run with an exhausted key script) and the WebAssembly heap then.
//
//   node bench/web.js URL CHROMIUM PROFILE READING REPS
'use strict';
const puppeteer = require('puppeteer-core');
const [url, chromium, profile, reading, reps] = process.argv.slice(2);
(async () => {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, protocolTimeout: 600000 });
  try {
    const page = await browser.newPage();
    await page.goto(url + (reading === 'geometry' ? '&reading=geometry' : ''), { waitUntil: 'load' });
    for (let i = 1; i <= +reps; ++i) {
      if (i > 1) await page.click('#again');
      await page.waitForFunction((i) => {
        const s = window.backplotTest && backplotTest.state();
        return s && s.runs === i && s.waiting && s.waits === 1;
      }, { timeout: 600000, polling: 50 }, i);
      const s = await page.evaluate(() => backplotTest.state());
      console.log(`${s.firstwait.toFixed(1)} ${s.heap}`);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !backplotTest.state().running, { timeout: 60000 });
    }
  } finally {
    await browser.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
