// Drives the dashboard as a user would, and feeds it sample analysis payloads.
//   node dashboard.mjs PAGE_URL GITLAB_URL SCREENSHOT_DIR FIXTURE_DIR GIT_REPO
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { launch } from './browser.mjs';
import { fixtureReader, variant } from './payloads.mjs';

const [pageUrl, gitlabUrl, shots, fixtureDir, repoPath] = process.argv.slice(2);
const fixture = fixtureReader(fixtureDir);
const shot = (page, name) => page.screenshot({ path: path.join(shots, name), fullPage: true });
// Parts of the page, without the sticky bars laid over them.
const UNSTICK = '.topbar, .results-controls { position: static !important; }';
const partShot = (locator, name) => locator.screenshot({ path: path.join(shots, name), style: UNSTICK });


const rawFull = fixture('project_raw.json');
const visualFull = fixture('project_visual.json');
const rawNone = fixture('project_raw_no_issues.json');
const visualNone = fixture('project_visual_no_issues.json');

const MONTHS = [
  { fromVal: '2020-01-01T00:00:00.000Z', toVal: '2020-01-31T23:59:59.999Z' },
  { fromVal: '2020-02-01T00:00:00.000Z', toVal: '2020-02-29T23:59:59.999Z' },
  { fromVal: '2020-03-01T00:00:00.000Z', toVal: '2020-03-31T23:59:59.999Z' },
];

async function finished(page) {
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
}

async function listingRows(page) {
  return page.$$eval('#listing tbody tr', (trs) => trs.map((tr) => [...tr.cells].slice(0, 4).map((td) => td.textContent)));
}

async function chartDrawn(page, selector) {
  return page.$$eval(selector, (canvases) => canvases.map((c) => Boolean(Chart.getChart(c))));
}

async function download(page, click) {
  const [file] = await Promise.all([page.waitForEvent('download'), click()]);
  return { name: file.suggestedFilename(), text: readFileSync(await file.path(), 'utf8') };
}

const browser = await launch();
try {
  const context = await browser.newContext({ viewport: { width: 1024, height: 900 }, acceptDownloads: true });
  const page = await context.newPage();
  page.setDefaultTimeout(20000);
  const pageErrors = [];
  const calls = [];
  const foreign = [];
  const origin = new URL(pageUrl).origin;
  // The page's own reads of the program's state run besides the user's commands.
  const lastCall = () => calls.filter((c) => !['get_state', 'list_event_logs', 'test_connection'].includes(c.command)).at(-1);
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.on('request', (request) => {
    if (!request.url().startsWith(origin) && !request.url().startsWith('blob:')) foreign.push(request.url());
    if (request.url().endsWith('/bridge/call')) calls.push(JSON.parse(request.postData()));
  });

  await page.goto(pageUrl);
  await page.locator('#status[data-state="connected"]').waitFor();
  await page.locator('body[data-ready="true"]').waitFor();

  // Every control can be named by assistive technology.
  const unlabelled = await page.$$eval('input, select', (controls) => controls
    .filter((c) => !(c.labels && c.labels.length) && !c.getAttribute('aria-label')).map((c) => c.id || c.outerHTML));
  assert.deepEqual(unlabelled, []);

  // --- connect: an unknown server fails in place, with the command and what to do
  await page.fill('#server-url', 'http://127.0.0.1:1/');
  await page.click('#connect');
  const connectError = page.locator('#connect-error');
  await connectError.waitFor();
  await finished(page);
  const errorText = await connectError.textContent();
  assert.match(errorText, /Connect to http:\/\/127\.0\.0\.1:1\/ failed: No valid token found for GitLab Url: http:\/\/127\.0\.0\.1:1\//);
  assert.match(errorText, /token_info\.json/);
  await shot(page, '01-unknown-server.png');

  await page.fill('#server-url', gitlabUrl.replace(/\/$/, '')); // the page adds the final '/'
  await page.selectOption('#analysis-type', 'most');
  assert.match(await page.textContent('#analysis-type-explained'), /most commits/);
  await page.click('#connect');
  await page.locator('#connected-to', { hasText: `Connected to ${gitlabUrl}` }).waitFor();
  assert.equal(await connectError.isHidden(), true);
  assert.deepEqual(calls.filter((c) => ['setupApi', 'test_connection'].includes(c.command)).slice(-2),
    [{ command: 'setupApi', args: [gitlabUrl, 'most'] }, { command: 'test_connection', args: [gitlabUrl] }]);

  // --- find: list, sort, search, choose, collect
  await page.click('#list-projects');
  await page.locator('#listing-title', { hasText: 'Projects (2)' }).waitFor();
  assert.deepEqual(await listingRows(page), [
    ['alpha', '7', 'team/alpha', '2020-03-20'],
    ['Beta Tools', '12', 'team/beta-tools', '2020-02-01'],
  ]);
  await page.click('#listing thead button:has-text("Id")');
  await page.click('#listing thead button:has-text("Id")');
  assert.deepEqual((await listingRows(page)).map((r) => r[1]), ['12', '7']);
  await page.fill('#listing-search', 'BETA');
  await page.locator('#listing-title', { hasText: 'Your projects matching “BETA” (1)' }).waitFor();
  await page.fill('#listing-search', '');
  await page.locator('#listing-title', { hasText: 'Your projects (2)' }).waitFor();
  await page.click('button[aria-label="Add project Beta Tools to the list"]');
  await page.click('button[aria-label="Use project alpha"]');
  assert.equal(await page.inputValue('#project-id'), '7');
  await page.click('#list-add-current');
  assert.deepEqual(await page.$$eval('#project-list tbody tr', (trs) => trs.map((tr) => [tr.cells[0].textContent, tr.cells[1].textContent])),
    [[gitlabUrl, '12'], [gitlabUrl, '7']]);
  await shot(page, '02-projects.png');

  await page.click('#list-groups');
  await page.locator('#listing-title', { hasText: 'Groups (1)' }).waitFor();
  await page.click('button[aria-label="Use group team"]');
  assert.equal(await page.inputValue('#group-id'), '3');

  // --- mine the chosen project, where the command exists
  await page.check('input[name="mine-scope"][value="project"]');
  await page.click('#mine');
  await page.locator('#activity').waitFor();
  await finished(page);
  assert.deepEqual(lastCall(), { command: 'start_mining_project', args: [7] });
  const mineError = (await page.locator('#mine-error').isVisible()) ? await page.textContent('#mine-error') : '';
  assert.equal(mineError, '', 'mining failed: ' + mineError);
  await page.locator('#log li.done', { hasText: 'Mine project alpha: done' }).waitFor();
  assert.match(await page.textContent('#activity-label'), /Mine project alpha — ended/);

  // --- time boxes: three months in UTC, and the pure date stepping
  await page.fill('#generate-from', '2020-01-01');
  await page.fill('#generate-to', '2020-03-31');
  await page.selectOption('#generate-step', 'month');
  await page.click('#generate-time-boxes');
  assert.deepEqual(await page.$$eval('#time-boxes tbody tr', (trs) => trs.map((tr) => [...tr.querySelectorAll('input')].map((i) => i.value))),
    [['2020-01-01', '2020-01-31'], ['2020-02-01', '2020-02-29'], ['2020-03-01', '2020-03-31']]);
  const stepping = await page.evaluate(async () => {
    const t = await import('/js/timeBoxes.js');
    const short = (boxes) => boxes.map((b) => `${b.from}/${b.to}`);
    const rejected = (fn) => { try { fn(); return false; } catch (e) { return true; } };
    return {
      monthEnd: short(t.generateBoxes('2020-01-31', '2020-04-15', 'month')),
      week: short(t.generateBoxes('2020-03-02', '2020-03-17', 'week')),
      twoWeeks: short(t.generateBoxes('2020-03-01', '2020-03-28', 'two-weeks')),
      days: short(t.generateBoxes('2020-12-28', '2021-01-05', 'days', 4)),
      oneDay: short(t.generateBoxes('2020-02-29', '2020-02-29', 'month')),
      zoned: t.toTimeRange({ from: '2020-03-01', to: '2020-03-31' }, '+01:00'),
      backwards: rejected(() => t.generateBoxes('2020-03-02', '2020-03-01', 'week')),
      badDay: rejected(() => t.generateBoxes('2020-02-30', '2020-03-01', 'week')),
      badZone: rejected(() => t.toTimeRange({ from: '2020-03-01', to: '2020-03-01' }, '+1')),
    };
  });
  assert.deepEqual(stepping, {
    monthEnd: ['2020-01-31/2020-02-28', '2020-02-29/2020-03-30', '2020-03-31/2020-04-15'],
    week: ['2020-03-02/2020-03-08', '2020-03-09/2020-03-15', '2020-03-16/2020-03-17'],
    twoWeeks: ['2020-03-01/2020-03-14', '2020-03-15/2020-03-28'],
    days: ['2020-12-28/2020-12-31', '2021-01-01/2021-01-04', '2021-01-05/2021-01-05'],
    oneDay: ['2020-02-29/2020-02-29'],
    zoned: { fromVal: '2020-03-01T00:00:00.000+01:00', toVal: '2020-03-31T23:59:59.999+01:00' },
    backwards: true,
    badDay: true,
    badZone: true,
  });

  // --- folders and the time-boxed single-project analysis
  await page.click('#choose-git');
  await page.locator('#git-path', { hasText: repoPath }).waitFor();
  await page.check('input[name="analyse-scope"][value="project"]');
  await page.check('input[name="analyse-period"][value="boxes"]');
  await page.click('#analyse');
  await finished(page);
  assert.deepEqual(lastCall(), { command: 'start_single_time_boxed_project_analysis', args: [7, MONTHS] });
  const analyseError = (await page.locator('#analyse-error').isVisible()) ? await page.textContent('#analyse-error') : '';
  assert.equal(analyseError, '', 'analysis failed: ' + analyseError);
  await page.locator('#results-body').waitFor();
  await page.screenshot({ path: `${shots}/03a-real-analysis.png`, fullPage: true });

  // --- sample payloads of the same request: three months, git and wiki folders chosen
  const report = fixture('gitinspector_report.json');
  const broken = fixture('gitinspector_exception.json');
  const single = {
    project: [
      [rawFull, variant(rawFull, 2), rawNone],
      [visualFull, variant(visualFull, 2), visualNone],
      [report, report, broken],
      [report, report, broken],
      [4, 4, 5],
    ],
    visualization: [
      [fixture('repo_git.json'), variant(fixture('repo_git.json'), 0.5), fixture('repo_git.json')],
      [fixture('repo_wiki.json'), fixture('repo_wiki.json'), fixture('repo_wiki.json')],
      [fixture('repo_users_git.json'), fixture('repo_users_git.json'), []],
      [fixture('repo_group_git.json'), fixture('repo_group_git.json'), fixture('repo_group_exception.json')],
      [fixture('repo_users_wiki.json'), fixture('repo_users_wiki.json'), fixture('repo_users_wiki.json')],
      [fixture('repo_group_git.json'), fixture('repo_group_git.json'), fixture('repo_group_exception.json')],
    ],
  };
  await page.evaluate((data) => {
    callbackProjectAnalysis(...data.project);
    callbackVisualizationData(...data.visualization);
  }, single);
  await page.locator('#results-body').waitFor();
  assert.deepEqual(await page.$$eval('#result-period option', (os) => os.map((o) => o.textContent)),
    ['2020-01-01 – 2020-01-31', '2020-02-01 – 2020-02-29', '2020-03-01 – 2020-03-31']);

  // Every chart of the chart data, drawn, and not blank.
  assert.equal(await page.locator('#project-charts > figure.chart').count(), 10);
  const projectCanvases = await chartDrawn(page, '#project-charts canvas');
  assert.equal(projectCanvases.length, 10);
  assert.ok(projectCanvases.every(Boolean), 'a project chart was not drawn');
  const general = page.locator('#project-charts figure[data-chart="General figures"]');
  await partShot(general, '03-general-figures-chart.png');
  const colours = await general.locator('canvas').evaluate((canvas) => {
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    const seen = new Set();
    for (let i = 0; i < data.length; i += 4) seen.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
    return seen.size;
  });
  assert.ok(colours > 3, `the General figures chart looks blank (${colours} colours)`);
  const stacked = await page.$eval('#project-charts figure[data-chart="Opened, closed, commented per user"] canvas',
    (c) => Chart.getChart(c).data.datasets.map((d) => [d.label, d.data]));
  assert.deepEqual(stacked, [['opened', [5, 4, 3]], ['closed', [4, 2, 1]], ['commented on', [17, 9, 2]]]);

  // One project over three months: each figure group as lines.
  assert.equal(await page.locator('#comparison > .charts > figure.chart').count(), 6);
  assert.ok((await chartDrawn(page, '#comparison canvas')).every(Boolean));
  const openOverTime = await page.$eval('#comparison figure[data-chart="Issue states over the time boxes"] canvas',
    (c) => Chart.getChart(c).data.datasets.map((d) => [d.label, d.data]));
  assert.deepEqual(openOverTime, [['Open', [5, 10, 0]], ['Closed', [7, 14, 0]]]);

  // Raw statistics as tables: commits per user and branch as a heat table, members, milestones.
  const heat = await page.$$eval('section[data-table="Commits per user and branch"] tr', (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
  assert.deepEqual(heat, [
    ['User', 'main', 'feature/login', 'fix/#12-crash', 'docs'],
    ['Ada Park', '15', '6', '0', '0'],
    ['Bilal Noor', '5', '0', '2', '1'],
  ]);
  assert.equal(await page.locator('section[data-table="Members"] tbody tr').count(), 3);
  assert.equal(await page.locator('section[data-table="Milestones"] tbody tr').count(), 2);

  // Repositories: git and wiki figures, authors side by side, per-author cards, the report tree.
  assert.equal(await page.locator('.repository[data-repository="git"] > .charts > figure.chart').count(), 12);
  assert.equal(await page.locator('.repository[data-repository="wiki"] > .charts > figure.chart').count(), 8);
  assert.ok((await chartDrawn(page, '.repository > .charts canvas')).every(Boolean));
  assert.match(await page.textContent('.wiki-pages'), /Wiki pages on GitLab: 4/);
  assert.match(await page.textContent('.repository[data-repository="git"] .file-types'), /cpp, hpp, md/);
  const author = page.locator('.repository[data-repository="git"] details.author[data-author="Ada Park"]');
  assert.deepEqual(await chartDrawn(page, '.repository[data-repository="git"] details.author[data-author="Ada Park"] canvas'), [false, false]);
  await author.locator('summary').click();
  assert.deepEqual(await chartDrawn(page, '.repository[data-repository="git"] details.author[data-author="Ada Park"] canvas'), [true, true]);
  assert.ok(await page.locator('.repository[data-repository="git"] .json-tree summary', { hasText: 'changes' }).count() > 0);
  await shot(page, '04-single-project-results.png');
  await partShot(page.locator('#comparison'), '04a-comparison-over-months.png');
  await partShot(page.locator('#details'), '04b-project-details.png');
  await partShot(page.locator('.repository[data-repository="git"]'), '04c-git-repository.png');

  // The month without issues, whose report failed: empty charts say so, nothing breaks.
  await page.selectOption('#result-period', '2');
  assert.equal(await page.locator('#project-charts > figure.chart').count(), 10);
  assert.match(await page.textContent('#project-charts figure[data-chart="Participation (issues per person)"]'), /No issues/);
  assert.match(await page.textContent('#project-charts figure[data-chart="Issue states"]'), /No activity in this period/);
  assert.match(await page.textContent('section[data-table="Branch figures"]'), /No branch figures/);
  assert.match(await page.textContent('.repository[data-repository="git"] figure[data-chart="Surviving rows per author"]'), /exception/);
  assert.match(await page.textContent('.repository[data-repository="git"]'), /No author committed/);
  await partShot(page.locator('#project-charts'), '05-month-without-issues-charts.png');

  // No time boxes sent: the page says so instead of drawing nothing.
  await page.evaluate(() => callbackProjectAnalysis([], [], [], [], []));
  assert.match(await page.textContent('#results-empty'), /no periods/);

  // --- a group of two projects over the three months
  await page.check('input[name="analyse-scope"][value="group"]');
  assert.equal(await page.locator('#folders').isHidden(), true);
  await page.click('#analyse');
  await finished(page);
  assert.deepEqual(lastCall(), { command: 'start_time_boxed_group_analysis', args: [3, MONTHS] });
  const beta = (value) => variant(value, 3, 'Beta Tools');
  const group = [
    [[rawFull, beta(rawFull)], [variant(rawFull, 2), rawNone], [rawNone, beta(rawFull)]],
    [[visualFull, beta(visualFull)], [variant(visualFull, 2), visualNone], [visualNone, beta(visualFull)]],
  ];
  await page.evaluate((data) => callbackGroupAnalysis(...data), group);
  assert.deepEqual(await page.$$eval('#result-project option', (os) => os.map((o) => o.textContent)), ['alpha', 'Beta Tools']);
  assert.equal(await page.locator('#comparison > .charts > figure.chart').count(), 8);
  assert.ok((await chartDrawn(page, '#comparison canvas')).every(Boolean));
  assert.equal(await page.locator('#repository-results').isHidden(), true);
  await page.selectOption('#result-figure', 'GitLab features: Total commits');
  const across = await page.$eval('#comparison figure.chart canvas', (c) => Chart.getChart(c).data);
  assert.deepEqual([across.labels, across.datasets[0].data], [['alpha', 'Beta Tools'], [29, 87]]);
  const overTime = await page.$eval('#comparison figure.chart:nth-child(2) canvas', (c) => Chart.getChart(c).data.datasets.map((d) => d.data));
  assert.deepEqual(overTime, [[29, 58, 0], [87, 0, 87]]);
  assert.match(await page.textContent('#results-summary'), /2 project\(s\), 3 periods/);
  assert.match(await page.textContent('#results-origin'), /From a group analysis per time box\./);
  await page.selectOption('#result-project', '1');
  assert.match(await page.textContent('#details h3'), /Beta Tools — 2020-01-01 – 2020-01-31/);
  await shot(page, '06-group-comparison.png');
  await partShot(page.locator('#comparison'), '06a-group-comparison-charts.png');

  // --- take away: JSON, CSV, PNG
  const json = await download(page, () => page.click('#download-json'));
  const saved = JSON.parse(json.text);
  assert.equal(saved.callbacks.callbackGroupAnalysis[0].length, 3);
  assert.deepEqual(saved.projects, ['alpha', 'Beta Tools']);
  const csv = await download(page, () => page.click('#comparison .table-card button:has-text("CSV")'));
  const csvLines = csv.text.trim().split('\r\n');
  assert.match(csvLines[0], /^Project,Open \(Issue states\),Closed,With Comments,/);
  assert.match(csvLines[1], /^alpha,5,7,9,/);
  assert.equal(csvLines.length, 3);
  const png = await download(page, () => page.click('#comparison figure.chart button.png'));
  assert.match(png.name, /\.png$/);

  // Fits a 1024 px window, and nothing came from anywhere but Quarvex.
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 1024), 'the page is wider than the window');
  assert.deepEqual(foreign, []);
  assert.deepEqual(pageErrors, []);
  console.log('dashboard test passed');
} finally {
  await browser.close();
}
