// The page's flows in demo mode, checked against the sample server's own answers.
//   node page_flows.mjs PAGE_URL DEMO_FOLDER SCREENSHOT_DIR
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { launch } from './browser.mjs';
import { analyse, finished, noErrorIn } from './page_steps.mjs';

const [pageUrl, demoFolder, shots] = process.argv.slice(2);
const [{ url: sampleUrl, token }] = JSON.parse(readFileSync(path.join(demoFolder, 'token_info.json'), 'utf8'));
const clone = path.join(demoFolder, 'tidepool');
const shot = (page, name) => page.screenshot({ path: path.join(shots, name), fullPage: true });

const api = async (route) => (await fetch(`${sampleUrl}api/v4/${route}`, { headers: { 'Private-Token': token } })).json();
const datedMilestones = async (id) => (await api(`projects/${id}/milestones?per_page=100`)).filter((m) => m.start_date && m.due_date);

const ready = (page) => page.locator('body[data-ready="true"]').waitFor();
const boxCount = (page) => page.locator('#time-boxes tbody tr').count();


async function milestonePreset(page, scope) {
  await page.check(`input[name="analyse-scope"][value="${scope}"]`);
  await page.selectOption('#preset', 'milestones');
  await page.click('#use-preset');
  await finished(page);
  await noErrorIn(page, 'time-box-error');
  return { boxes: await boxCount(page), note: await page.textContent('#preset-note') };
}


const hashOf = (page) => page.evaluate(() => window.location.hash);

const browser = await launch();
try {
  const context = await browser.newContext({ acceptDownloads: true });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(pageUrl).origin });
  const page = await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.setDefaultTimeout(30000);
  await page.goto(pageUrl);
  await ready(page);

  // --- demo mode: connected to the sample server without a click
  await page.locator('#connected-to', { hasText: `Connected to ${sampleUrl} as mokafor` }).waitFor();
  await finished(page);
  assert.equal(await page.inputValue('#server-url'), sampleUrl);

  // --- messages in the user's words
  const refused = await page.evaluate(() => quarvex.call('start_mining_project', 'abc').then(() => '', (e) => e.message));
  assert.match(refused, /the project id must be a GitLab id, a whole number from 1 up/);
  assert.doesNotMatch(refused, /p_id/);

  await page.click('#list-projects');
  await page.click('button[aria-label="Use project tidepool"]');
  await page.click('#list-groups');
  await page.click('button[aria-label="Use group Harbor Lab"]');
  await page.check('input[name="mine-scope"][value="group"]');
  // Stopped while it runs, the mining is named by what it does.
  await page.click('#mine');
  await page.locator('#activity-stop').waitFor({ state: 'visible' });
  await page.waitForTimeout(300);
  await page.click('#activity-stop');
  await page.locator('#log li', { hasText: 'Stopping the mining of group Harbor Lab at its next request or program run' }).waitFor();
  await finished(page);
  await page.click('#mine');
  await finished(page);
  await noErrorIn(page, 'mine-error');
  await page.locator('#log li.done', { hasText: 'Mine group Harbor Lab: done' }).waitFor();
  // Group mining records its server like any other: the catalogue tells it.
  await page.locator('#event-logs tr', { hasText: 'beacon' }).waitFor({ state: 'attached' });
  const servers = await page.$$eval('#event-logs tbody tr', (rows) => rows.map((row) => row.cells[2].textContent));
  assert.deepEqual(servers, [sampleUrl, sampleUrl]);

  // --- one box per milestone, from the event logs of the chosen projects, whatever is shown
  const tidepool = await datedMilestones(101);
  const beacon = await datedMilestones(102);
  assert.equal((await milestonePreset(page, 'group')).boxes, tidepool.length + beacon.length, 'before any analysis');
  assert.equal((await milestonePreset(page, 'project')).boxes, tidepool.length);
  await page.fill('#generate-from', '2026-01-01');
  await page.fill('#generate-to', '2026-12-31');
  await page.selectOption('#generate-step', 'month');
  await page.click('#generate-time-boxes');
  assert.equal(await boxCount(page), 12);
  await analyse(page, 'group', 'boxes');
  const afterMonths = await milestonePreset(page, 'group');
  assert.equal(afterMonths.boxes, tidepool.length + beacon.length, 'after a monthly analysis');
  assert.match(afterMonths.note, new RegExp(`^${afterMonths.boxes} milestone\\(s\\) of tidepool, beacon\\.`));
  const firstTitles = await page.$$eval('#time-boxes tbody .hint', (hints) => hints.map((h) => h.textContent));
  assert.deepEqual(firstTitles, [...tidepool, ...beacon].sort((a, b) => a.start_date.localeCompare(b.start_date)).map((m) => m.title));

  // --- an issue link opens the sample server's page of the issue, data only
  const [issue] = await api('projects/101/issues?per_page=1&labels=bug');
  const issuePage = await context.newPage();
  const answer = await issuePage.goto(issue.web_url);
  assert.equal(answer.status(), 200);
  assert.match(answer.headers()['content-type'], /^text\/html/);
  assert.match(answer.headers()['content-security-policy'], /default-src 'none'/);
  assert.equal((await issuePage.textContent('h1')).replace(/\s+/g, ' ').trim(), `${issue.title} #${issue.iid}`);
  assert.equal(await issuePage.textContent('.state'), issue.state);
  assert.deepEqual(await issuePage.$$eval('.labels li', (items) => items.map((i) => i.textContent)), issue.labels);
  assert.equal(await issuePage.locator('script').count(), 0);
  await shot(issuePage, 'issue-page.png');
  await issuePage.close();

  // --- a cancelled folder dialog keeps the folder; "Stop using this folder" forgets it
  await page.check('input[name="analyse-scope"][value="project"]');
  assert.equal(await page.textContent('#git-path'), clone);
  await page.click('#choose-git');
  await finished(page);
  await noErrorIn(page, 'folders-error');
  assert.equal(await page.textContent('#git-path'), clone, 'the cancel kept the folder');
  await page.click('#clear-wiki');
  await finished(page);
  assert.equal(await page.textContent('#wiki-path'), 'none chosen');
  assert.equal(await page.isHidden('#clear-wiki'), true);
  assert.equal(await page.textContent('#git-path'), clone);

  // --- the view in the address, and a copied link that opens it again
  await analyse(page, 'group', 'boxes');
  await page.selectOption('#result-period', '3');
  await page.selectOption('#result-project', '1');
  const figures = await page.$$eval('#result-figure option', (options) => options.map((o) => o.value));
  assert.ok(figures.length > 2);
  await page.selectOption('#result-figure', figures[2]);
  await page.click('#explorer-load');
  await finished(page);
  await page.selectOption('#filter-label', 'bug');
  await page.waitForFunction(() => window.location.hash.includes('label=bug'));
  const hash = new URLSearchParams((await hashOf(page)).slice('#view:'.length));
  assert.deepEqual(Object.fromEntries(hash), { scope: 'group', analysis: 'boxes', period: '3', project: '1', figure: figures[2], issues: '101', label: 'bug' });
  await page.click('#copy-view-link');
  await page.locator('#log li', { hasText: 'Link to this view copied' }).waitFor();
  const link = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(link, `${new URL(pageUrl).origin}/index.html${await hashOf(page)}`);
  assert.doesNotMatch(link, /ticket|glpat/);
  const shownIssues = await page.locator('#issue-table tbody tr').count();
  // Elsewhere in the page now, then the link again in a fresh load.
  await page.selectOption('#result-period', '0');
  await page.selectOption('#result-project', '0');
  await page.click('#filter-clear');
  await page.check('input[name="analyse-period"][value="whole"]');
  await page.goto('about:blank');
  await page.goto(link);
  await ready(page);
  await finished(page);
  assert.equal(await page.inputValue('#result-period'), '3');
  assert.equal(await page.inputValue('#result-project'), '1');
  assert.equal(await page.inputValue('#result-figure'), figures[2]);
  assert.equal(await page.inputValue('#filter-label'), 'bug');
  assert.equal(await page.locator('#issue-table tbody tr').count(), shownIssues);
  assert.equal(await page.isChecked('input[name="analyse-period"][value="boxes"]'), true);
  await shot(page, 'view-from-link.png');
  // The folder forgotten stays forgotten after the reload; the cancel's kept one stays.
  assert.equal(await page.textContent('#wiki-path'), 'none chosen');
  assert.equal(await page.textContent('#git-path'), clone);

  // --- a study saved, and opened again after the page changed
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-study')]);
  assert.match(download.suggestedFilename(), /\.quarvex-study\.json$/);
  const studyFile = path.join(shots, download.suggestedFilename());
  await download.saveAs(studyFile);
  const study = JSON.parse(readFileSync(studyFile, 'utf8'));
  assert.equal(study.format, 'quarvex-study');
  assert.equal(study.server, sampleUrl);
  assert.deepEqual(study.scope, { kind: 'group', groupId: '31', name: 'Harbor Lab' });
  assert.equal(study.boxes.length, afterMonths.boxes);
  assert.equal(study.settings.period, 'boxes');
  await page.click('#clear-time-boxes');
  await page.check('input[name="analyse-scope"][value="project"]');
  await page.check('input[name="analyse-period"][value="whole"]');
  await page.fill('#group-id', '');
  await page.setInputFiles('#open-study', studyFile);
  await page.locator('#study-note', { hasText: 'Study opened: press Analyse to run it again.' }).waitFor();
  assert.equal(await boxCount(page), study.boxes.length);
  assert.equal(await page.isChecked('input[name="analyse-scope"][value="group"]'), true);
  assert.equal(await page.isChecked('input[name="analyse-period"][value="boxes"]'), true);
  assert.equal(await page.inputValue('#group-id'), '31');
  await analyse(page, 'group', 'boxes');
  assert.match(await page.textContent('#results-summary'), new RegExp(`2 project\\(s\\), ${study.boxes.length} periods`));
  // A faulty study changes nothing and says why.
  const faulty = path.join(shots, 'faulty.quarvex-study.json');
  writeFileSync(faulty, JSON.stringify({ ...study, boxes: [{ from: '2026-02-30', to: '2026-03-01' }] }));
  await page.setInputFiles('#open-study', faulty);
  await page.locator('#study-error', { hasText: 'Cannot open faulty.quarvex-study.json: Time box 1 needs "from" and "to" as dates YYYY-MM-DD' }).waitFor();
  assert.equal(await boxCount(page), study.boxes.length);
  assert.equal(await page.locator('#log li.error').count(), 0);
  assert.deepEqual(pageErrors, []);
} finally {
  await browser.close();
}
