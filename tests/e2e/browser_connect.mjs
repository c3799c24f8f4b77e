// Drives the page in headless chromium (the system's own, never a downloaded one).
//   node browser_connect.mjs PAGE_URL GITLAB_URL SCREENSHOT_DIR
import assert from 'node:assert/strict';
import path from 'node:path';
import { launch } from './browser.mjs';

const [pageUrl, gitlabUrl, shots] = process.argv.slice(2);

function rows(page) {
  return page.$$eval('#listing tbody tr', (trs) => trs.map((tr) => [...tr.cells].slice(0, 3).map((td) => td.textContent)));
}

const browser = await launch();
try {
  const page = await browser.newPage();
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.setDefaultTimeout(20000);

  await page.goto(pageUrl);
  await page.locator('#status[data-state="connected"]').waitFor();

  // Before a confirmed connection, mining and analysing say why they wait instead of failing.
  await page.click('#mine');
  await page.locator('#mine-waiting', { hasText: 'Waiting for a confirmed connection' }).waitFor();
  await page.locator('#analyse-waiting', { hasText: 'Waiting for a confirmed connection' }).waitFor();
  await page.locator('#log li.error', { hasText: 'Mine: Waiting for a confirmed connection' }).waitFor();
  assert.equal(await page.locator('#log li', { hasText: 'Mine project' }).count(), 0);

  await page.fill('#server-url', gitlabUrl);
  await page.selectOption('#analysis-type', 'most');
  await page.click('#connect');
  await page.locator('#connected-to', { hasText: `Connected to ${gitlabUrl} as tester (GitLab 16.10.0-pre).` }).waitFor();
  await page.locator('#mine-waiting').waitFor({ state: 'hidden' });

  await page.click('#list-projects');
  await page.locator('#listing-title', { hasText: 'Projects (4)' }).waitFor();
  assert.deepEqual(await rows(page), [
    ['alpha', '7', 'team/alpha'],
    ['Beta public', '21', 'others/beta-public'],
    ['Beta Tools', '12', 'team/beta-tools'],
    ['Übersicht Wiki', '22', 'team/uebersicht'],
  ]);
  await page.screenshot({ path: path.join(shots, 'projects.png'), fullPage: true });

  await page.click('#list-groups');
  await page.locator('#listing-title', { hasText: 'Groups (1)' }).waitFor();
  assert.deepEqual(await rows(page), [['team', '3', 'team']]);

  // Typing searches the server, no click needed; the user's own projects unless switched off.
  const title = (text) => page.locator('#listing-title', { hasText: text }).waitFor();
  await page.type('#listing-search', 'beta', { delay: 30 });
  await title('Your projects matching “beta” (1)');
  assert.deepEqual(await rows(page), [['Beta Tools', '12', 'team/beta-tools']]);
  await page.uncheck('#listing-mine');
  await title('Projects matching “beta” (2)');
  await page.check('#listing-mine');
  await page.fill('#listing-search', 'Übersicht W');
  await title('Your projects matching “Übersicht W” (1)');
  assert.deepEqual(await rows(page), [['Übersicht Wiki', '22', 'team/uebersicht']]);
  await page.fill('#listing-search', 'team/al');
  await title('Your projects matching “team/al” (1)');
  assert.deepEqual(await rows(page), [['alpha', '7', 'team/alpha']]);
  await page.fill('#listing-search', 'nothing-like-it');
  await title('None of your projects match “nothing-like-it”.');
  assert.equal(await page.isHidden('#listing'), true);
  await page.fill('#listing-search', '');
  await title('Your projects (3)');
  await page.selectOption('#listing-search-kind', 'groups');
  assert.equal(await page.textContent('#listing-mine-label'), 'my groups only');
  await page.fill('#listing-search', 'te');
  await title('Your groups matching “te” (1)');
  assert.deepEqual(await rows(page), [['team', '3', 'team']]);
  await page.screenshot({ path: path.join(shots, 'search.png'), fullPage: true });

  // A failing command is reported in the page, and the bridge keeps serving.
  await page.fill('#server-url', 'http://127.0.0.1:1/');
  await page.click('#connect');
  await page.locator('#log li.error', { hasText: 'No valid token found for GitLab Url: http://127.0.0.1:1/' }).waitFor();
  await page.locator('body:not(.busy)').waitFor();
  await page.fill('#server-url', gitlabUrl);
  await page.click('#list-projects');
  await page.locator('#listing-title', { hasText: 'Projects (4)' }).waitFor();
  await page.screenshot({ path: path.join(shots, 'after-error.png'), fullPage: true });

  // A token the server refuses: the reason in place, and mining waits again.
  const refusing = gitlabUrl.replace('127.0.0.1', 'localhost');
  await page.fill('#server-url', refusing);
  await page.click('#connect');
  await page.locator('#connect-error', { hasText: `GitLab at ${refusing} refused the access token (401 Unauthorized)` }).waitFor();
  await page.locator('#connected-to', { hasText: 'Not connected.' }).waitFor();
  await page.locator('#mine-waiting', { hasText: 'Waiting for a confirmed connection' }).waitFor();
  await page.screenshot({ path: path.join(shots, 'token-refused.png'), fullPage: true });

  // The address carried a one-time ticket: the page left it behind, and no cookie carries the
  // key (cookies go to every port of the host).
  assert.equal(new URL(page.url()).search, '');
  assert.equal(await page.evaluate(() => document.cookie), '');
  await page.reload();
  await page.locator('#status[data-state="connected"]').waitFor();
  assert.equal(await page.evaluate(() => document.cookie), '');

  // What the page keeps is in Quarvex's folder, none of it in this origin's storage, which the
  // next program on the port could read; what an earlier version left there goes on a load.
  const leftInBrowser = () => page.evaluate(async () => [
    ...Object.keys(localStorage).filter((key) => key.startsWith('quarvex-')),
    ...(await indexedDB.databases()).map((db) => `indexedDB ${db.name}`),
  ]);
  assert.deepEqual(await leftInBrowser(), []);
  await page.evaluate(() => new Promise((resolve) => {
    localStorage.setItem('quarvex-recent-urls', '["http://old.example/"]');
    const request = indexedDB.open('quarvex', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('saved');
    request.onsuccess = () => { request.result.close(); resolve(); };
  }));
  assert.equal((await leftInBrowser()).length, 2);
  await page.reload();
  await page.locator('#status[data-state="connected"]').waitFor();
  for (let i = 0; i < 50 && (await leftInBrowser()).length; ++i) await page.waitForTimeout(100);
  assert.deepEqual(await leftInBrowser(), []);
  assert.notEqual(await page.inputValue('#server-url'), 'http://old.example/');
  await page.fill('#server-url', gitlabUrl);
  await page.click('#list-groups');
  await page.locator('#listing-title', { hasText: 'Groups (1)' }).waitFor();

  // Another local user who read the browser's command line gets nothing from it.
  const intruder = await browser.newContext();
  const stolen = await intruder.newPage();
  const refused = await stolen.goto(pageUrl);
  assert.equal(refused.status(), 403);
  await stolen.goto(new URL('/index.html', pageUrl).href);
  const call = await stolen.evaluate(async () => {
    const response = await fetch('/bridge/call', { method: 'POST', body: '{"command": "find_group_names_for_gitlab_url", "args": ["x"]}' });
    return response.status;
  });
  assert.equal(call, 403);
  await intruder.close();

  assert.deepEqual(pageErrors, []);
  console.log('page test passed');
} finally {
  await browser.close();
}
