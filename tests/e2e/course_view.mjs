// The course table on the sample course group, against the sample server's own answers.
//   node course_view.mjs PAGE_URL DEMO_FOLDER SCREENSHOT_DIR
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { launch } from './browser.mjs';

const [pageUrl, demoFolder, shots] = process.argv.slice(2);
const { url: sampleUrl, token } = JSON.parse(readFileSync(path.join(demoFolder, 'token_info.json'), 'utf8'))[0];
const COURSE_GROUP = '51';
const SPRINT_1 = { from: '2026-09-07', to: '2026-09-20' };

async function allPages(what) {
  const items = [];
  for (let page = 1; page <= 50; ++page) {
    const answer = await fetch(`${sampleUrl}api/v4/${what}${what.includes('?') ? '&' : '?'}per_page=100&page=${page}`,
      { headers: { 'Private-Token': token } });
    items.push(...await answer.json());
    if (!answer.headers.get('x-next-page')) return items;
  }
  throw new Error(`more than 50 pages of ${what}`);
}

const inSprint = (time) => time && time.slice(0, 10) >= SPRINT_1.from && time.slice(0, 10) <= SPRINT_1.to;

const finished = (page) => page.waitForFunction(() => !document.body.classList.contains('busy'));
async function noErrorIn(page, id) {
  const box = page.locator(`#${id}`);
  assert.equal((await box.isVisible()) ? await box.textContent() : '', '', id);
}

async function showCourse(page) {
  await page.evaluate(() => { window.lastCourse = null; });
  await page.click('#course-run');
  await finished(page);
  await noErrorIn(page, 'course-error');
  await page.locator('#course-body').waitFor();
  return page.evaluate(() => window.lastCourse);
}

// The body's cells of one column, top to bottom, as the page shows them.
const columnValues = (page, label) => page.evaluate((name) => {
  const heads = [...document.querySelectorAll('#course-table thead th')];
  const index = heads.findIndex((th) => th.textContent === name);
  return [...document.querySelectorAll('#course-table tbody tr[data-row]')].map((tr) => tr.cells[index].dataset.value ?? '');
}, label);

const browser = await launch();
try {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, acceptDownloads: true });
  const page = await context.newPage();
  page.setDefaultTimeout(180000);
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(pageUrl);
  await page.locator('body[data-ready="true"]').waitFor();
  await page.evaluate(() => {
    const show = window.callbackCourse;
    window.callbackCourse = (result) => { window.lastCourse = result; show(result); };
  });
  await page.click('#connect');
  await page.locator('#connected-to', { hasText: 'Connected to' }).waitFor();
  await page.fill('#group-id', COURSE_GROUP);
  await page.check('input[name="mine-scope"][value="group"]');
  await page.click('#mine');
  await finished(page);
  await noErrorIn(page, 'mine-error');
  await page.check('input[name="analyse-scope"][value="group"]');
  await page.selectOption('#course-times', 'milestones');

  const course = await showCourse(page);
  assert.equal(course.scope, 'group');
  assert.deepEqual(course.boxes.map((b) => b.name), ['Sprint 1', 'Sprint 2', 'Sprint 3', 'Sprint 4']);
  assert.equal(course.teams.length, 6);
  assert.equal(course.rows.length, 24);
  assert.equal(await page.locator('#course-table tbody tr[data-row]').count(), 24);

  // Sprint 1's figures agree with the server, team by team.
  const projects = await allPages(`groups/${COURSE_GROUP}/projects`);
  for (const project of projects) {
    const row = course.rows.find((r) => r.project_id === project.id && r.box === 'Sprint 1');
    assert.deepEqual([row.from, row.to], [SPRINT_1.from, SPRINT_1.to], project.name);
    const commits = (await allPages(`projects/${project.id}/repository/commits`)).filter((c) => inSprint(c.committed_date));
    assert.equal(row.figures.commits.value, commits.length, `${project.name}: commits`);
    const issues = await allPages(`projects/${project.id}/issues`);
    const closed = issues.filter((i) => inSprint(i.closed_at));
    assert.equal(row.figures.issues_closed.value, closed.length, `${project.name}: closed`);
    const unassigned = closed.filter((i) => i.assignees.length === 0).map((i) => i.iid).sort((a, b) => a - b);
    assert.deepEqual(row.checks.closed_without_assignee.hits.map((h) => h.iid).sort((a, b) => a - b), unassigned, project.name);
    assert.equal(row.checks.merged_without_comment.status, 'not mined');
  }
  // The team that forgot Sprint 4's due date, and the one that commits at each sprint's end.
  const fjord = course.rows.find((r) => r.project_name === 'team-fjord' && r.box === 'Sprint 4');
  assert.equal(fjord.checks.milestone_without_due_date.count, 1);
  const estuary = course.rows.filter((r) => r.project_name === 'team-estuary');
  assert.ok(estuary.some((r) => r.checks.last_day_commits.count > 0), 'team-estuary rushes');
  const cirrus = course.rows.find((r) => r.project_name === 'team-cirrus' && r.box === 'Sprint 1');
  assert.ok(cirrus.balance.commits.gini > 0.3, `team-cirrus's Gini ${cirrus.balance.commits.gini}`);
  assert.ok(cirrus.balance.commits.without.includes('Paula Tutor'), 'the tutor counts as a member with nothing');

  // Sorting: the column's values in order, the other way on a second click; a colour scale.
  await page.click('#course-table th[data-sort="commits"]');
  const down = (await columnValues(page, 'Commits')).map(Number);
  assert.deepEqual(down, [...down].sort((a, b) => b - a));
  assert.equal(await page.getAttribute('#course-table th[data-sort="commits"]', 'aria-sort'), 'descending');
  await page.click('#course-table th[data-sort="commits"]');
  const up = (await columnValues(page, 'Commits')).map(Number);
  assert.deepEqual(up, [...up].sort((a, b) => a - b));
  await page.click('#course-table th[data-sort="commits"]');
  const topCell = page.locator('#course-table tbody tr[data-row]').first().locator('td[data-col]').nth(4);
  assert.match(await topCell.getAttribute('style') ?? await topCell.evaluate((td) => td.parentElement.outerHTML), /background-color: hsl/);
  await page.screenshot({ path: path.join(shots, 'course-table.png'), fullPage: true });

  // A cell opens the commits behind it, each linked to its page.
  await topCell.click();
  const topRow = course.rows.reduce((best, r) => (!r.missing && r.figures.commits.value > (best?.figures.commits.value ?? -1) ? r : best), null);
  await page.locator('#course-detail h3', { hasText: 'Commits' }).waitFor();
  const links = await page.locator('#course-detail li a').evaluateAll((as) => as.map((a) => a.href));
  assert.equal(links.length, topRow.figures.commits.value);
  assert.deepEqual(links, topRow.figures.commits.items.map((c) => c.web_url));
  assert.ok(links[0].startsWith(`${sampleUrl}${'se-course-2026'}/`), links[0]);

  // A check's count opens its hits.
  const slip = course.rows.find((r) => !r.missing && r.checks.closed_without_estimate.count > 0);
  const rowIndex = course.rows.indexOf(slip);
  const checkColumn = await page.evaluate(() =>
    [...document.querySelectorAll('#course-table thead th')].findIndex((th) => th.dataset.sort === 'check_closed_without_estimate') - 2);
  await page.click(`#course-table tbody tr[data-row="${rowIndex}"] td[data-col="${checkColumn}"]`);
  await page.locator('#course-detail h3', { hasText: 'closed without an estimate' }).waitFor();
  assert.equal(await page.locator('#course-detail li').count(), slip.checks.closed_without_estimate.count);

  // The tutor left out: the settings are sent, kept in the file, and the tutor is gone.
  await page.click('#course-settings summary');
  await page.fill('#course-ignored', 'Paula Tutor');
  const left = await showCourse(page);
  assert.deepEqual(left.settings.ignore.people, ['Paula Tutor']);
  const cirrusNow = left.rows.find((r) => r.project_name === 'team-cirrus' && r.box === 'Sprint 1');
  assert.ok(!cirrusNow.balance.commits.without.includes('Paula Tutor'));
  const file = path.join(demoFolder, 'AnalysisResults', 'practice_checks.json');
  assert.ok(existsSync(file), file);
  assert.deepEqual(JSON.parse(readFileSync(file, 'utf8')).ignore.people, ['Paula Tutor']);

  // The plain CSV: a header and one line per team and box.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#course-csv-plain')]);
  const csv = readFileSync(await download.path(), 'utf8').trim().split('\r\n');
  assert.equal(csv.length, 25);
  assert.match(csv[0], /^Team,Project id,Box,From,To,Active,/);
  // A larger class: only the rows in view are in the document; scrolling brings the rest, in order.
  const many = await page.evaluate((template) => {
    const rows = Array.from({ length: 300 }, (_, i) => {
      const row = structuredClone(template);
      row.project_name = `team-${String(i).padStart(3, '0')}`;
      row.figures.commits.value = (i * 37) % 101;
      return row;
    });
    window.callbackCourse({ ...window.lastCourse, rows });
    return rows.map((r) => r.figures.commits.value);
  }, course.rows[0]);
  assert.ok(await page.locator('#course-table tbody tr[data-row]').count() < 100);
  await page.click('#course-table th[data-sort="commits"]');
  await page.locator('#course-table').evaluate((box) => { box.scrollTop = box.scrollHeight; });
  await page.waitForFunction(() => document.querySelector('#course-table tbody tr.spacer:last-child').style.height === '0px');
  const tail = (await columnValues(page, 'Commits')).map(Number);
  assert.deepEqual(tail, [...many].sort((a, b) => b - a).slice(-tail.length));
  assert.deepEqual(pageErrors, []);
} finally {
  await browser.close();
}
