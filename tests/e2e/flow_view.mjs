// The flow view on the sample project, against the sample server's own answers.
//   node flow_view.mjs PAGE_URL DEMO_FOLDER SCREENSHOT_DIR
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { launch } from './browser.mjs';

const [pageUrl, demoFolder, shots] = process.argv.slice(2);
const { url: sampleUrl, token } = JSON.parse(readFileSync(path.join(demoFolder, 'token_info.json'), 'utf8'))[0];

async function issuesOnServer() {
  const issues = [];
  for (let page = 1; ; ++page) {
    const answer = await fetch(`${sampleUrl}api/v4/projects/101/issues?per_page=100&page=${page}`, { headers: { 'Private-Token': token } });
    issues.push(...await answer.json());
    if (!answer.headers.get('x-next-page')) return issues;
  }
}

const finished = (page) => page.waitForFunction(() => !document.body.classList.contains('busy'));
async function noErrorIn(page, id) {
  const box = page.locator(`#${id}`);
  assert.equal((await box.isVisible()) ? await box.textContent() : '', '', id);
}

// The value of nearest rank ceil(p/100 n), as the figures define their percentiles.
function nearestRank(values, percent) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.max(1, Math.ceil((percent / 100) * sorted.length - 1e-9)) - 1];
}

async function showFlow(page, workflow) {
  await page.selectOption('#flow-workflow', workflow);
  await page.click('#flow-run');
  await finished(page);
  await noErrorIn(page, 'flow-error');
  await page.locator('#flow-body').waitFor();
  return page.evaluate(() => window.lastFlow);
}

const browser = await launch();
try {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, acceptDownloads: true });
  const page = await context.newPage();
  page.setDefaultTimeout(120000);
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(pageUrl);
  await page.locator('body[data-ready="true"]').waitFor();
  await page.evaluate(() => {
    const show = window.callbackFlow;
    window.callbackFlow = (result) => { window.lastFlow = result; show(result); };
  });
  await page.click('#connect');
  await page.locator('#connected-to', { hasText: 'Connected to' }).waitFor();
  await page.fill('#project-id', '101');
  await page.check('input[name="mine-scope"][value="project"]');
  await page.click('#mine');
  await finished(page);
  await noErrorIn(page, 'mine-error');
  await page.check('input[name="analyse-scope"][value="project"]');
  await page.check('input[name="analyse-period"][value="whole"]');

  const issues = await issuesOnServer();
  const closed = issues.filter((i) => i.state === 'closed');
  const open = issues.filter((i) => i.state === 'opened');

  // Without stages: open and closed only; the families found are offered.
  const plain = await showFlow(page, '');
  assert.deepEqual(plain.projects[0].stages, ['Open', 'Closed']);
  assert.match(await page.textContent('#flow-families'), /workflow/);

  const flow = await showFlow(page, 'family:workflow');
  const [project] = flow.projects;
  assert.deepEqual(project.stages, ['Open', 'workflow::doing', 'workflow::review', 'Closed']);
  const [period] = project.periods;
  assert.match(await page.textContent('#flow-summary'), /Open → workflow::doing → workflow::review → Closed/);

  // The figures agree with the server: every closed issue is a dot, every open one ages.
  assert.equal(period.cycle_times.points.length, closed.length);
  assert.deepEqual(period.cycle_times.points.map((p) => p.iid).sort((a, b) => a - b), closed.map((i) => i.iid).sort((a, b) => a - b));
  assert.equal(period.ageing.issues.length, open.length);
  assert.equal(period.throughput.closed.reduce((a, b) => a + b, 0), closed.length);
  const lastDay = period.cumulative_flow.reduce((sum, s) => sum + s.counts.at(-1), 0);
  assert.equal(lastDay, issues.length, 'on the last day every issue is in one stage');
  const inReview = open.filter((i) => i.labels.includes('workflow::review')).length;
  assert.equal(period.ageing.issues.filter((i) => i.stage === 'workflow::review').length, inReview);
  const p85 = nearestRank(period.cycle_times.points.map((p) => p.cycle_days), 85);
  assert.equal(period.cycle_times.cycle.p85, p85);
  const review = period.time_in_stage.find((s) => s.stage === 'workflow::review');
  assert.ok(review.issues > 10, `only ${review.issues} issues passed through review`);

  // The six kinds of chart are drawn, with the figures under the scatterplot.
  for (const title of ['Cumulative flow', 'Cycle time of each closed issue', 'Throughput per week',
    'Ageing work in progress', 'Time in each stage', 'Burn-up: 2026 Q1']) {
    await page.locator(`#flow-charts figure[data-chart="${title}"] canvas`).waitFor();
  }
  const scatter = page.locator('#flow-charts figure[data-chart="Cycle time of each closed issue"]');
  assert.match(await scatter.textContent(), new RegExp(`85th ${p85.toFixed(1)} d`));
  await page.screenshot({ path: path.join(shots, 'flow-view.png'), fullPage: true });

  // The flow's figures download as rows of the tidy table.
  const [tidy] = await Promise.all([page.waitForEvent('download'), page.click('#flow-download-tidy')]);
  assert.equal(tidy.suggestedFilename(), 'flow-project_tidy.csv');
  const rows = readFileSync(await tidy.path(), 'utf8').split('\r\n');
  assert.equal(rows[0], 'scope,project_id,project,period_from,period_to,figure,person,value,unit');
  assert.ok(rows.includes(`project,101,tidepool,,,flow.cycle_time.p85,,${p85},days`), 'no cycle-time row');

  // A click on a dot opens that issue's page.
  await scatter.locator('canvas').scrollIntoViewIfNeeded();
  const dot = await scatter.locator('canvas').evaluate((canvas) => {
    const point = Chart.getChart(canvas).getDatasetMeta(0).data[0];
    const box = canvas.getBoundingClientRect();
    return { x: box.left + point.x, y: box.top + point.y };
  });
  const [opened] = await Promise.all([context.waitForEvent('page'), page.mouse.click(dot.x, dot.y)]);
  assert.equal(opened.url(), period.cycle_times.points[0].web_url);
  assert.deepEqual(pageErrors, []);
} finally {
  await browser.close();
}
