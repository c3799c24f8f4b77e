// The page in demo mode, checked against the sample server's own answers and the sample clone.
//   node demo_mode.mjs full|again|offer PAGE_URL DEMO_FOLDER SCREENSHOT_DIR
// `offer` starts on a Quarvex without a token file and prints the demo page's address it moved to.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { launch } from './browser.mjs';
import { analyse, finished, noErrorIn } from './page_steps.mjs';

const [mode, pageUrl, demoFolder, shots] = process.argv.slice(2);
const sampleServer = () => JSON.parse(readFileSync(path.join(demoFolder, 'token_info.json'), 'utf8'))[0];
let { url: sampleUrl, token } = sampleServer();
const clone = path.join(demoFolder, 'tidepool');
const shot = (page, name) => page.screenshot({ path: path.join(shots, name), fullPage: true });

// Every page of a listing, as the API pages it.
async function all(listing) {
  const items = [];
  for (let page = 1; ; ++page) {
    const answer = await fetch(`${sampleUrl}api/v4/${listing}${listing.includes('?') ? '&' : '?'}per_page=100&page=${page}`,
      { headers: { 'Private-Token': token } });
    assert.equal(answer.status, 200, listing);
    items.push(...await answer.json());
    if (!answer.headers.get('x-next-page')) return items;
  }
}

async function expectedIssues(projectId) {
  const issues = await all(`projects/${projectId}/issues`);
  return { issues, total: issues.length, open: issues.filter((i) => i.state === 'opened').length };
}

const shownIssues = (page) => page.$$eval('#issue-table tbody tr', (trs) => trs.map((tr) => Number(tr.dataset.iid)).sort((a, b) => a - b));
const iids = (issues) => issues.map((i) => i.iid).sort((a, b) => a - b);

const git = (...args) => execFileSync('git', ['-C', clone, ...args]).toString().trim();


// The rows of the results' table titled `title`, as [first cell, second cell].
async function tableRows(page, title) {
  const card = page.locator(`.table-card[data-table="${title}"]`).first();
  return card.locator('tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent.trim())));
}

async function figure(page, title, name) {
  const row = (await tableRows(page, title)).find(([key]) => key === name);
  assert.ok(row, `no "${name}" in ${title}`);
  return row[1];
}

async function download(page, click) {
  const [file] = await Promise.all([page.waitForEvent('download'), click()]);
  return { name: file.suggestedFilename(), text: readFileSync(await file.path(), 'utf8') };
}

async function connect(page) {
  assert.equal(await page.inputValue('#server-url'), sampleUrl, 'the sample server is filled in');
  assert.match(await page.textContent('#demo-banner'), /Sample data/);
  assert.equal(await page.locator('#demo-banner').isVisible(), true);
  // The page connects to the sample server by itself.
  await page.locator('#connected-to', { hasText: `Connected to ${sampleUrl} as mokafor` }).waitFor();
  await finished(page);
}

async function choose(page) {
  await page.click('#list-projects');
  await page.locator('#listing-title', { hasText: '(8)' }).waitFor();
  await page.click('button[aria-label="Use project tidepool"]');
  assert.equal(await page.inputValue('#project-id'), '101');
  await page.click('#list-groups');
  await page.locator('#listing-title', { hasText: 'Groups (2)' }).waitFor();
  await page.click('button[aria-label="Use group Harbor Lab"]');
  assert.equal(await page.inputValue('#group-id'), '31');
}

async function mine(page, scope, label) {
  await page.check(`input[name="mine-scope"][value="${scope}"]`);
  const fractions = [];
  await page.exposeFunction(`seen_${scope}`, (value) => fractions.push(value)).catch(() => {});
  await page.evaluate((name) => {
    const bar = document.getElementById('activity-progress');
    new MutationObserver(() => bar.hasAttribute('value') && window[name](bar.value)).observe(bar, { attributes: true });
  }, `seen_${scope}`);
  await page.click('#mine');
  await finished(page);
  await noErrorIn(page, 'mine-error');
  await page.locator('#log li.done', { hasText: `${label}: done` }).waitFor();
  return fractions;
}


const browser = await launch();
try {
  const context = await browser.newContext({ viewport: { width: 1200, height: 900 }, acceptDownloads: true });
  const page = await context.newPage();
  page.setDefaultTimeout(120000);
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(pageUrl);
  await page.locator('body[data-ready="true"]').waitFor();
  await page.evaluate(() => {
    const show = window.callbackState;
    window.callbackState = (state) => { window.lastStates = [...(window.lastStates || []), state]; show(state); };
  });
  if (mode === 'offer') {
    const offer = page.locator('#sample-offer');
    await offer.waitFor();
    assert.match(await offer.textContent(), /token_info\.json/);
    assert.equal(await page.locator('#demo-banner').isHidden(), true);
    await shot(page, '04-sample-offer.png');
    // An address of another form, such as one a log rewritten by someone else could hold, is not followed.
    const before = page.url();
    for (const hostile of ['javascript:window.hijacked=1', 'http://127.0.0.1.evil.example:1/index.html?ticket=' + '0'.repeat(32),
      `${new URL(pageUrl).origin}/index.html?ticket=${'0'.repeat(32)}#x`]) {
      await page.evaluate((address) => window.callbackSampleServer(address), hostile);
    }
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => window.hijacked), undefined);
    assert.equal(page.url(), before);
    await Promise.all([page.waitForURL((url) => url.origin !== new URL(pageUrl).origin), page.click('#try-sample')]);
    await page.locator('body[data-ready="true"]').waitFor();
    ({ url: sampleUrl, token } = sampleServer());
    await connect(page);
    await choose(page);
    console.log(page.url());
  } else if (mode === 'again') {
    await connect(page);
    await choose(page);
    // The stored event log is reused; the clones of the first start are still chosen.
    await mine(page, 'project', 'Mine project tidepool');
    assert.equal(await page.textContent('#git-path'), clone);
  } else {
    await connect(page);
    await choose(page);
    await shot(page, '01-demo-start.png');
    const tidepool = await expectedIssues(101);
    const beacon = await expectedIssues(102);
    assert.equal(tidepool.total + beacon.total, 150);

    // --- mining the group, with progress
    const fractions = await mine(page, 'group', 'Mine group Harbor Lab');
    assert.ok(fractions.some((f) => f > 0 && f < 1), `no progress between start and end: ${fractions}`);
    await page.locator('#event-logs tr', { hasText: 'tidepool' }).waitFor({ state: 'attached' });
    await page.locator('#event-logs tr', { hasText: 'beacon' }).waitFor({ state: 'attached' });

    // --- the chosen project with its sample clones, whole history
    assert.equal(await page.textContent('#git-path'), clone);
    assert.equal(await page.textContent('#wiki-path'), `${clone}.wiki`);
    await analyse(page, 'project', 'whole');
    await shot(page, '02-project-analysis.png');
    assert.equal(await figure(page, 'General information', 'Total issues'), String(tidepool.total));
    assert.equal(await figure(page, 'General information', 'Open issues'), String(tidepool.open));
    assert.equal(await figure(page, 'General information', 'Closed issues'), String(tidepool.total - tidepool.open));
    assert.equal(await figure(page, 'General information', 'Merge requests'), String((await all('projects/101/merge_requests?state=all')).length));
    assert.equal((await tableRows(page, 'Members')).length, (await all('projects/101/members/all')).length);
    assert.equal((await tableRows(page, 'Milestones')).length, 5);
    const branches = (await all('projects/101/repository/branches')).map((b) => b.name).sort();
    assert.deepEqual(branches, ['feature/search-filters', 'fix/#42-empty-input', 'main', 'release/2026.06']);
    assert.equal(await figure(page, 'Branch figures', 'Total branches'), '4');
    assert.equal(await figure(page, 'Commit figures', 'Total commits'), git('rev-list', '--count', 'main'));
    const authors = git('shortlog', '-sn', 'main').split('\n').map((line) => line.trim().split(/\t/));
    // Twelve people, three of them also under a second spelling on main: the People view joins them.
    assert.equal(authors.length, 15);
    await page.locator('#repository-results', { hasText: 'Authors (15)' }).waitFor();
    const [busiestCount, busiest] = authors[0];
    await page.locator('#repository-results', { hasText: `${busiest} — ${busiestCount} commits` }).waitFor();
    const states = await page.evaluate(() => window.lastStates || []);
    assert.equal(states.at(-1)?.gitFolderIsProjectClone, true, 'the sample clone is the project\'s');
    assert.equal(states.at(-1)?.demo, true);

    // --- downloads: a results table as CSV, the whole results as JSON
    const general = page.locator('.table-card[data-table="General information"]').first();
    const csv = await download(page, () => general.locator('button:has-text("CSV")').click());
    assert.match(csv.text, new RegExp(`^Total issues,${tidepool.total},`, 'm'));
    const json = await download(page, () => page.click('#download-json'));
    assert.match(json.name, /\.json$/);
    assert.match(json.text, /tidepool/);
    assert.ok(json.text.includes(`"${busiest}"`), 'the saved results name the authors');

    // --- the explorer: the mined issues, filtered as the server would list them
    await page.click('#explorer-load');
    await finished(page);
    await noErrorIn(page, 'explorer-error');
    assert.deepEqual(await shownIssues(page), iids(tidepool.issues));
    await page.selectOption('#filter-label', 'bug');
    const bugs = tidepool.issues.filter((i) => i.labels.includes('bug'));
    assert.ok(bugs.length > 5);
    assert.deepEqual(await shownIssues(page), iids(bugs));
    await page.selectOption('#filter-state', 'opened');
    assert.deepEqual(await shownIssues(page), iids(bugs.filter((i) => i.state === 'opened')));
    await page.click('#filter-clear');
    const [newest] = tidepool.issues;
    assert.equal(await page.locator(`#issue-table tr[data-iid="${newest.iid}"] a`).getAttribute('href'), newest.web_url);
    await shot(page, '02b-explorer.png');

    // --- the group, whole history: both projects side by side
    await analyse(page, 'group', 'whole');
    assert.match(await page.textContent('#results-summary'), /2 project\(s\)/);
    const comparison = await download(page, () => page.click('#comparison .table-card button:has-text("CSV")'));
    const rows = comparison.text.trim().split(/\r?\n/).map((line) => line.split(','));
    const closedColumn = rows[0].indexOf('Closed');
    const openColumn = rows[0].findIndex((name) => name.startsWith('Open'));
    const byName = Object.fromEntries(rows.slice(1).map((row) => [row[0], row]));
    assert.equal(byName.beacon[openColumn], String(beacon.open));
    assert.equal(byName.beacon[closedColumn], String(beacon.total - beacon.open));
    assert.equal(byName.tidepool[closedColumn], String(tidepool.total - tidepool.open));

    // --- one time box per milestone of the group's projects, the group per box
    await page.selectOption('#preset', 'milestones');
    await page.click('#use-preset');
    await page.locator('#preset-note', { hasText: 'milestone(s) of tidepool, beacon' }).waitFor();
    const boxes = await page.locator('#time-boxes tbody tr').count();
    assert.equal(boxes, 5, "tidepool's four dated milestones and beacon's one");
    await analyse(page, 'group', 'boxes');
    assert.match(await page.textContent('#results-summary'), new RegExp(`2 project\\(s\\), ${boxes} periods`));
    await shot(page, '03-group-per-milestone.png');
  }
  assert.deepEqual(pageErrors, []);
} finally {
  await browser.close();
}
