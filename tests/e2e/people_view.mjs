// The People view as a user meets it: one row per person, the links waiting for a decision, an
// accept that joins a name-only match and a split that undoes a rule's join.
//   node people_view.mjs PAGE_URL GITLAB_URL SCREENSHOT_DIR
import assert from 'node:assert/strict';
import path from 'node:path';
import { launch } from './browser.mjs';

const [pageUrl, gitlabUrl, shots] = process.argv.slice(2);
const finished = (page) => page.waitForFunction(() => !document.body.classList.contains('busy'));
const row = (page, id) => page.locator(`#people-table tr[data-person="${id}"]`);
const cells = (locator) => locator.locator('td').allTextContents();

const browser = await launch();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 1000 } });
  page.setDefaultTimeout(20000);
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(pageUrl);
  await page.locator('body[data-ready="true"]').waitFor();
  await page.fill('#server-url', gitlabUrl);
  await page.click('#connect');
  await page.locator('#connected-to', { hasText: `Connected to ${gitlabUrl}` }).waitFor();
  await page.fill('#project-id', '7');
  await page.click('#choose-git');
  await finished(page);
  await page.click('#mine');
  await finished(page);
  await page.locator('#log li.done', { hasText: 'Mine project 7: done' }).waitFor();

  await page.click('#people-load');
  await finished(page);
  await row(page, 'account:alee').waitFor();
  const anna = await cells(row(page, 'account:alee'));
  assert.equal(anna[0], 'Anna Lee');
  assert.match(anna[2], /Anna Lee <alee@uni\.example>/);
  assert.match(anna[2], /anna <alee@uni\.example>/);
  assert.equal(anna[3], '1');  // issues opened
  assert.equal(anna[7], '2');  // commits of both spellings
  assert.match(await page.textContent('#people-table'), /Left out as bots: renovate\[bot\]/);
  assert.match(await page.textContent('#people-table'), /1 git identities no account was joined to/);

  // Bo Kim's address names him only by name: it waits, then an accept joins it.
  const waiting = page.locator('#people-review tr[data-applied="false"]', { hasText: 'Bo Kim <bo.kim@home.example>' });
  assert.match(await waiting.textContent(), /same name only/);
  await page.screenshot({ path: path.join(shots, '01-people.png'), fullPage: true });
  await waiting.getByRole('button', { name: 'Accept' }).click();
  await finished(page);
  await page.waitForFunction(() => document.querySelector('#people-table tr[data-person="account:bkim"] td:nth-child(8)')?.textContent === '1');
  assert.match(await page.textContent('#people-review caption'), /1 decisions kept/);

  // A split takes "anna" out of Anna Lee again.
  const annaLink = page.locator('#people-review tr[data-applied="true"]', { hasText: '@alee (Anna Lee) + anna <alee@uni.example>' });
  await annaLink.getByRole('button', { name: 'Split anna', exact: true }).click();
  await finished(page);
  await page.waitForFunction(() => document.querySelector('#people-table tr[data-person="account:alee"] td:nth-child(8)')?.textContent === '1');
  assert.match(await page.textContent('#people-review caption'), /2 decisions kept/);
  await page.screenshot({ path: path.join(shots, '02-decided.png'), fullPage: true });
  assert.deepEqual(pageErrors, []);
} finally {
  await browser.close();
}
