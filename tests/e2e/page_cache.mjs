// What a reload costs: the page's files revalidate, and the connection shows before it is confirmed.
//   node page_cache.mjs PAGE_URL GITLAB_URL SCREENSHOT_DIR
import assert from 'node:assert/strict';
import path from 'node:path';
import { connectTo, launch, watchedPage } from './browser.mjs';

const [pageUrl, gitlabUrl, shots] = process.argv.slice(2);

const browser = await launch();
try {
  const { page, pageErrors } = await watchedPage(browser);
  // Every text the connection line shows, from the first script on.
  await page.addInitScript(() => {
    window.connectionTexts = [];
    document.addEventListener('DOMContentLoaded', () => {
      const line = document.getElementById('connected-to');
      new MutationObserver(() => window.connectionTexts.push(line.textContent)).observe(line, { childList: true, characterData: true, subtree: true });
    });
  });
  const answers = [];
  page.on('response', (response) => answers.push({ url: new URL(response.url()).pathname, status: response.status() }));

  await page.goto(pageUrl);
  await page.locator('body[data-ready="true"]').waitFor();
  await connectTo(page, gitlabUrl);
  const chart = (list) => list.filter((answer) => answer.url === '/vendor/chart.umd.js').map((answer) => answer.status);
  assert.deepEqual(chart(answers), [200]);

  answers.length = 0;
  await page.reload();
  await page.locator('body[data-ready="true"]').waitFor();
  await page.locator('#connected-to', { hasText: `Connected to ${gitlabUrl} as` }).waitFor();
  assert.deepEqual(chart(answers), [304], 'the chart library is revalidated, not sent again');
  // (The first load's address held the ticket, so the page itself is first kept now.)
  for (const file of ['/bridge.js', '/js/main.js', '/style.css']) {
    assert.deepEqual(answers.filter((answer) => answer.url === file).map((answer) => answer.status), [304], file);
  }
  assert.equal(await page.evaluate(() => typeof Chart), 'function', 'the cached library runs');

  // The kept connection comes first, marked; Quarvex's answer replaces it.
  const texts = await page.evaluate(() => window.connectionTexts);
  assert.match(texts[0], new RegExp(`^Connected to ${gitlabUrl} \\(branch analysis: default\\); checking`), texts.join(' | '));
  assert.ok(!texts.includes('Not connected.'), texts.join(' | '));
  assert.equal(await page.getAttribute('#connected-to', 'data-checking'), null);
  await page.screenshot({ path: path.join(shots, 'reloaded.png'), fullPage: true });
  assert.deepEqual(pageErrors, []);
} finally {
  await browser.close();
}
