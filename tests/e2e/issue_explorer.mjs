// The issue explorer as a user meets it: the mined project's issues, filters, a drill-down from a
// chart of the results and of the explorer, links to the server, durations and weekly counts.
//   node issue_explorer.mjs PAGE_URL GITLAB_URL SCREENSHOT_DIR
import assert from 'node:assert/strict';
import path from 'node:path';
import { launch } from './browser.mjs';

const [pageUrl, gitlabUrl, shots] = process.argv.slice(2);
const UNSTICK = '.topbar, .results-controls { position: static !important; }';

const finished = (page) => page.waitForFunction(() => !document.body.classList.contains('busy'));
const shownIssues = (page) => page.$$eval('#issue-table tbody tr', (trs) => trs.map((tr) => Number(tr.dataset.iid)));
const count = (page) => page.textContent('#explorer-count');

// Clicks the bar (or stacked segment) of `label` in the chart titled `title`, where it is drawn,
// and waits until the explorer shows other issues or filters.
async function clickBar(page, title, label, datasetIndex = 0) {
  const before = await page.textContent('#explorer-count');
  const canvas = page.locator(`figure[data-chart="${title}"] canvas`);
  await canvas.scrollIntoViewIfNeeded();
  const position = await canvas.evaluate((c, [wanted, dataset]) => {
    const chart = Chart.getChart(c);
    const index = chart.data.labels.indexOf(wanted);
    if (index < 0) throw new Error(`no bar ${wanted} in ${JSON.stringify(chart.data.labels)}`);
    const { x, y } = chart.getDatasetMeta(dataset).data[index].getCenterPoint();
    return { x, y };
  }, [label, datasetIndex]);
  await canvas.click({ position });
  await page.waitForFunction((text) => document.getElementById('explorer-count').textContent !== text, before);
  await finished(page);
}

// The value of a result chart's bar, as drawn.
const barValue = (page, title, label) => page.locator(`#details figure[data-chart="${title}"] canvas`)
  .evaluate((c, wanted) => { const chart = Chart.getChart(c); return chart.data.datasets[0].data[chart.data.labels.indexOf(wanted)]; }, label);

const chartData = (page, title) => page.locator(`#explorer-charts figure[data-chart="${title}"] canvas`)
  .evaluate((c) => { const chart = Chart.getChart(c); return { labels: chart.data.labels, data: chart.data.datasets.map((d) => d.data) }; });

const sum = (list) => list.reduce((a, b) => a + b, 0);

const browser = await launch();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 1000 } });
  page.setDefaultTimeout(20000);
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  // The rows' links never open during the test: a new page would be another request.
  const popups = [];
  page.on('popup', (popup) => popups.push(popup.url()));

  await page.goto(pageUrl);
  await page.locator('body[data-ready="true"]').waitFor();
  await page.fill('#server-url', gitlabUrl);
  await page.click('#connect');
  await page.locator('#connected-to', { hasText: `Connected to ${gitlabUrl}` }).waitFor();

  // Before mining, the explorer says what to do.
  await page.fill('#project-id', '21');
  await page.click('#explorer-load');
  await finished(page);
  assert.match(await page.textContent('#explorer-error'), /"board" \(id 21\) has not been mined yet: mine it first/);

  await page.click('#mine');
  await finished(page);
  await page.locator('#log li.done', { hasText: 'Mine project 21: done' }).waitFor();
  await page.click('#analyse');
  await finished(page);
  await page.locator('#results-body').waitFor();
  await page.locator('#details figure[data-chart="Participation (issues per person)"] canvas').waitFor();

  // --- drill-down from the results: the issues Bilal Noor took part in, the table loaded on the way
  const bilal = await barValue(page, 'Participation (issues per person)', 'Bilal Noor');
  await clickBar(page, 'Participation (issues per person)', 'Bilal Noor');
  assert.deepEqual(await shownIssues(page), [1, 2]);
  assert.equal(bilal, 2);
  assert.match(await count(page), /^2 of 5 issues \(participant "Bilal Noor"\)/);
  assert.equal(await page.inputValue('#filter-participant'), 'Bilal Noor');

  // The "opened" segment of a user's bar is the issues they opened.
  await clickBar(page, 'Opened, closed, commented per user', 'Cleo Diaz', 0);
  assert.deepEqual(await shownIssues(page), [3, 4]);
  assert.equal(await page.inputValue('#filter-author'), 'Cleo Diaz');

  // --- filters, one after another and together
  await page.click('#filter-clear');
  assert.deepEqual(await shownIssues(page), [1, 2, 3, 4, 5]);
  await page.selectOption('#filter-label', 'bug');
  assert.deepEqual(await shownIssues(page), [1, 2, 4]);
  await page.selectOption('#filter-state', 'opened');
  assert.deepEqual(await shownIssues(page), [2, 4]);
  await page.selectOption('#filter-assignee', { label: 'nobody' });
  assert.deepEqual(await shownIssues(page), [2]);
  await page.click('#filter-clear');
  await page.selectOption('#filter-milestone', 'v2');
  assert.deepEqual(await shownIssues(page), [3]);
  await page.click('#filter-clear');
  await page.selectOption('#filter-author', 'Ada Park');
  assert.deepEqual(await shownIssues(page), [1, 5]);
  await page.click('#filter-clear');
  // Issue 3 is an incident, issue 4 a task told only by the upper-case `type`; the rest are plain.
  assert.deepEqual(await page.$$eval('#filter-type option', (options) => options.map((o) => [o.value, o.textContent])),
    [['', 'any'], ['incident', 'incident'], ['issue', 'issue'], ['task', 'task']]);
  await page.selectOption('#filter-type', 'incident');
  assert.deepEqual(await shownIssues(page), [3]);
  assert.match(await count(page), /^1 of 5 issues \(type incident\)/);
  await page.selectOption('#filter-type', 'task');
  assert.deepEqual(await shownIssues(page), [4]);
  await page.selectOption('#filter-label', 'bug');
  assert.deepEqual(await shownIssues(page), [4]);
  await page.selectOption('#filter-type', 'issue');
  assert.deepEqual(await shownIssues(page), [1, 2]);
  await page.click('#filter-clear');
  await page.selectOption('#filter-date-by', 'created_at');
  await page.fill('#filter-from', '2024-02-01');
  await page.fill('#filter-to', '2024-02-29');
  await page.locator('#filter-to').dispatchEvent('change');
  assert.deepEqual(await shownIssues(page), [3, 4]);

  // Weekly counts within the period: issue 3 opened in the week of 5 February and closed on the 7th,
  // issue 4 opened in the week of 19 February.
  const weeks = await chartData(page, 'Issues opened and closed per week');
  assert.deepEqual(weeks.labels, ['2024-01-29', '2024-02-05', '2024-02-12', '2024-02-19', '2024-02-26']);
  assert.deepEqual(weeks.data, [[0, 1, 0, 1, 0], [0, 1, 0, 0, 0]]);
  await page.click('#filter-clear');
  const allWeeks = await chartData(page, 'Issues opened and closed per week');
  assert.deepEqual([sum(allWeeks.data[0]), sum(allWeeks.data[1])], [5, 3]);

  // Histograms over the shown issues: the three closed after 48, 48 and 30 hours; four assigned
  // after 3, 0, 0 hours (issue 1's assignment note, two assigned at creation).
  assert.equal(await page.textContent('#explorer-charts figure[data-chart="Time to close"] .chart-note'),
    '3 issues: median 48, mean 42 hours. Each bin holds its lower bound.');
  const closing = await chartData(page, 'Time to close');
  assert.equal(sum(closing.data[0]), 3);
  assert.match(closing.labels.at(-1), /hours$/);
  const assignment = await chartData(page, 'Time to first assignment');
  assert.equal(sum(assignment.data[0]), 3);
  assert.equal(assignment.data[0][0], 2);

  // --- drill-down from the explorer's own label chart
  await clickBar(page, 'Issues per label', 'docs');
  assert.deepEqual(await shownIssues(page), [3]);
  assert.equal(await page.inputValue('#filter-label'), 'docs');

  // --- a time box's bar: the issues behind it within the box, as the analysis counted them
  await page.fill('#generate-from', '2024-02-01');
  await page.fill('#generate-to', '2024-02-29');
  await page.selectOption('#generate-step', 'month');
  await page.click('#generate-time-boxes');
  await page.check('input[name="analyse-period"][value="boxes"]');
  await page.click('#analyse');
  await finished(page);
  await page.locator('#details figure[data-chart="Participation (issues per person)"] canvas').waitFor();
  const cleoInBox = await barValue(page, 'Participation (issues per person)', 'Cleo Diaz');
  await clickBar(page, 'Participation (issues per person)', 'Cleo Diaz');
  assert.deepEqual(await shownIssues(page), [3, 4]);
  assert.equal(cleoInBox, 2);
  assert.deepEqual([await page.inputValue('#filter-from'), await page.inputValue('#filter-to'), await page.inputValue('#filter-date-by')],
    ['2024-02-01', '2024-02-29', 'updated_at']);

  // --- rows link to their issue on the server (the address it sends, else one made of the
  // project's path, as for issue 1); a hostile title stays text
  await page.click('#filter-clear');
  assert.equal(await page.locator('#issue-table tr[data-iid="3"] a').getAttribute('href'), 'http://gitlab.invalid/team/board/-/issues/3');
  const link = page.locator('#issue-table tr[data-iid="1"] a');
  assert.equal(await link.getAttribute('href'), `${gitlabUrl}team/board/-/issues/1`);
  assert.equal(await link.getAttribute('target'), '_blank');
  assert.equal(await link.getAttribute('rel'), 'noopener noreferrer');
  assert.equal(await link.textContent(), 'Login fails');
  const hostile = page.locator('#issue-table tr[data-iid="2"]');
  assert.match(await hostile.locator('a').textContent(), /^<img src=x onerror="window.__pwned=1"> Crash on save$/);
  assert.equal(await page.locator('#explorer img').count(), 0);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  // A confidential issue keeps its title and says it is confidential in words, beside its type.
  const marked = page.locator('#issue-table tr[data-iid="3"]');
  assert.equal(await marked.locator('a').textContent(), 'Docs typo');
  assert.deepEqual(await marked.locator('.badge').allTextContents(), ['incident', 'confidential']);
  assert.deepEqual(await page.locator('#issue-table tr[data-iid="4"] .badge').allTextContents(), ['task']);
  assert.equal(await page.locator('#issue-table tr[data-iid="1"] .badge').count(), 0);
  const row = await page.$$eval('#issue-table tr[data-iid="1"] > *', (cells) => cells.map((c) => c.textContent));
  assert.deepEqual(row, ['#1', 'Login fails', 'Closed', 'Ada Park', 'Bilal Noor', 'bug', 'v1', '2024-01-08', '2024-01-10', '48', '3', '1']);

  // The arithmetic at its edges: week starts, empty and long durations, a period without issues.
  const figures = await page.evaluate(async () => {
    const f = await import('/js/issueFigures.js');
    return {
      weeks: ['2024-01-01', '2024-01-07', '2024-12-31', '2021-01-03'].map(f.weekOf),
      zero: f.histogram([0, 0]),
      none: f.histogram([null, undefined]),
      days: f.histogram([1, 24 * 3, 24 * 10]),
      empty: f.weeklyThroughput([{ created_at: '2024-01-01T00:00:00.000+00:00', closed_at: null }], { from: '2023-01-01', to: '2023-01-03' }),
      types: ['issue', 'task'].map((type) => f.filterRows(
        [{ iid: 1 }, { iid: 2, issue_type: 'task' }, { iid: 3, issue_type: 'issue' }], { ...f.emptyFilters(), type }).map((r) => r.iid)),
      milestones: [f.UNKNOWN, f.NONE, 'v1'].map((milestone) => f.filterRows(
        [{ iid: 1, milestone: '' }, { iid: 2, milestone: null }, { iid: 3, milestone: 'v1' }], { ...f.emptyFilters(), milestone }).map((r) => r.iid)),
      boundary: f.weeklyThroughput([{ created_at: '2023-12-31T23:00:00.000+00:00', closed_at: '2024-01-01T01:00:00.000+00:00' }]),
    };
  });
  assert.deepEqual(figures.weeks, ['2024-01-01', '2024-01-01', '2024-12-30', '2020-12-28']);
  assert.deepEqual([figures.zero.counts, figures.zero.unit], [[2], 'hours']);
  assert.equal(figures.none, null);
  assert.deepEqual([figures.days.unit, figures.days.counts, figures.days.labels[0]], ['days', [1, 1, 0, 0, 0, 1], '0–2']);
  assert.deepEqual(figures.empty, { weeks: ['2022-12-26', '2023-01-02'], opened: [0, 0], closed: [0, 0], cut: false });
  assert.deepEqual(figures.milestones, [[1], [2], [3]]);
  // A table kept from before the type was told holds plain issues.
  assert.deepEqual(figures.types, [[1, 3], [2]]);
  assert.deepEqual(figures.boundary, { weeks: ['2023-12-25', '2024-01-01'], opened: [1, 0], closed: [0, 1], cut: false });

  // A reload shows the last table again.
  await page.reload();
  await page.locator('body[data-ready="true"]').waitFor();
  await page.locator('#explorer-project', { hasText: 'board (id 21), kept from' }).waitFor();
  assert.deepEqual(await shownIssues(page), [1, 2, 3, 4, 5]);

  await page.locator('#explorer').screenshot({ path: path.join(shots, 'explorer-light.png'), style: UNSTICK });
  await page.emulateMedia({ colorScheme: 'dark' });
  await page.locator('#explorer').screenshot({ path: path.join(shots, 'explorer-dark.png'), style: UNSTICK });

  assert.deepEqual(popups, []);
  assert.deepEqual(pageErrors, []);
  await page.close();
} finally {
  await browser.close();
}
