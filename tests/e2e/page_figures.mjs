// The demo's figures as a reader meets them: figures that must agree, drill-downs that open what
// a bar counts, time-box trends in one unit with short labels, every person named, tables as
// wide as they need; at 1440 and 1024 px, in the light and the dark scheme.
//   node page_figures.mjs PAGE_URL SCREENSHOT_DIR
import assert from 'node:assert/strict';
import path from 'node:path';
import { launch } from './browser.mjs';

const [pageUrl, shots] = process.argv.slice(2);
const WIDTHS = [[1440, 900], [1024, 768]];
const PER_PERSON = ['Opened, closed, commented per user', 'Commits per user', 'Assigned, unassigned, mentioned per user',
  'Participation (issues per person)', 'Insertions and deletions per author', 'Coding-related insertions and deletions per author'];

const finished = (page) => page.waitForFunction(() => !document.body.classList.contains('busy'));

async function analyse(page, period) {
  await page.check('input[name="analyse-scope"][value="project"]');
  await page.check(`input[name="analyse-period"][value="${period}"]`);
  await page.click('#analyse');
  await finished(page);
  assert.equal(await page.locator('#analyse-error').isVisible() ? await page.textContent('#analyse-error') : '', '');
  await page.locator('#results-body').waitFor();
}

// What Chart.js drew for the charts under `root`: data, and each scale's drawn ticks and title.
function drawnCharts(page, root) {
  return page.$$eval(`${root} figure.chart canvas`, (canvases) => canvases.map((canvas) => {
    // The title of the first point's tooltip, as its callback writes it (Chart.js' own: the label).
    const tooltipTitle = (chart) => {
      const item = { dataIndex: 0, parsed: {}, label: chart.data.labels[0], chart };
      try {
        return chart.options.plugins.tooltip.callbacks.title.call({ chart }, [item]);
      } catch {
        return item.label;
      }
    };
    const chart = Chart.getChart(canvas);
    if (!chart) return null;
    const scales = Object.fromEntries(Object.entries(chart.scales).map(([id, scale]) => [id, {
      ticks: scale.ticks.map((t) => t.label), title: scale.options.title?.display ? scale.options.title.text : '',
      rotation: scale.labelRotation ?? 0, axis: scale.axis, type: scale.type,
      spacing: scale.ticks.length > 1 ? Math.min(...scale.ticks.slice(1).map((_, i) => Math.abs(scale.getPixelForTick(i + 1) - scale.getPixelForTick(i)))) : Infinity,
      within: scale.top >= 0 && scale.bottom <= chart.height + 0.5 && scale.left >= 0 && scale.right <= chart.width + 0.5,
    }]));
    return { title: canvas.closest('figure').dataset.chart, type: chart.config.type, labels: chart.data.labels || [], scales,
      datasets: chart.data.datasets.map((d) => ({ label: d.label, data: d.data, axis: d.yAxisID || null })),
      tooltipTitle: chart.config.type === 'line' && chart.data.labels?.length ? tooltipTitle(chart) : null };
  }).filter(Boolean));
}

const chartNamed = (charts, title) => {
  const chart = charts.find((c) => c.title === title);
  assert.ok(chart, `no chart "${title}" among ${charts.map((c) => c.title)}`);
  return chart;
};

async function tableRows(page, scope, title) {
  return page.locator(`${scope} .table-card[data-table="${title}"] tbody tr`).evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((td) => ({ text: td.textContent.trim(), value: td.dataset.value ?? null }))));
}

async function clickBar(page, title, label, series) {
  await page.click('#filter-clear').catch(() => {});
  const before = await page.textContent('#explorer-count').catch(() => '');
  const canvas = page.locator(`#details figure[data-chart="${title}"] canvas`);
  await canvas.scrollIntoViewIfNeeded();
  const { position, value } = await canvas.evaluate((c, [wanted, name]) => {
    const chart = Chart.getChart(c);
    const index = chart.data.labels.indexOf(wanted);
    const dataset = name ? chart.data.datasets.findIndex((d) => d.label === name) : 0;
    if (index < 0 || dataset < 0) throw new Error(`no bar ${wanted}/${name}`);
    const { x, y } = chart.getDatasetMeta(dataset).data[index].getCenterPoint();
    return { position: { x, y }, value: chart.data.datasets[dataset].data[index] };
  }, [label, series]);
  await canvas.click({ position });
  await page.waitForFunction((text) => document.getElementById('explorer-count').textContent !== text, before);
  await finished(page);
  await page.locator('#issue-table, #explorer-table .empty-note').first().waitFor();
  return value;
}

const listed = (page) => page.locator('#issue-table tbody tr').count();
const sum = (list) => list.reduce((a, b) => a + (b || 0), 0);

// 5: every person named on the people axis, with room between the names, at each width.
async function everyPersonNamed(page, width) {
  const charts = [...await drawnCharts(page, '#details'), ...await drawnCharts(page, '.repository[data-repository="git"] > .charts')];
  for (const title of PER_PERSON) {
    const chart = chartNamed(charts, title);
    const people = chart.scales.y;
    // Twelve people, and three of them also under a second spelling in git.
    assert.ok(chart.labels.length >= 12, `${title}: ${chart.labels.length} people`);
    assert.deepEqual(people.ticks, chart.labels, `${title} at ${width} px names only ${people.ticks.length} of ${chart.labels.length}`);
    assert.ok(people.spacing >= 14, `${title} at ${width} px: names ${people.spacing} px apart`);
  }
}

// 7: tables as wide as their columns need, nothing squeezed or cut.
async function tablesFit(page, width) {
  const cards = await page.$$eval('#details .tables > .table-card, .repository > .tables > .table-card', (list) => list.map((card) => {
    const table = card.querySelector('table');
    const scroll = card.querySelector('.table-scroll');
    const lines = table ? Math.max(...[...table.querySelectorAll('tbody td, tbody th')].map((cell) => {
      const style = getComputedStyle(cell);
      return Math.round((cell.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom)) / parseFloat(style.lineHeight === 'normal' ? parseFloat(style.fontSize) * 1.2 : style.lineHeight));
    })) : 0;
    return { title: card.dataset.table, card: card.getBoundingClientRect().width, table: table ? table.getBoundingClientRect().width : 0,
      cut: scroll ? scroll.scrollWidth > scroll.clientWidth + 1 : false, lines, long: !!card.querySelector('.long-text') };
  }));
  for (const card of cards) {
    if (!card.table) continue;
    assert.equal(card.cut, false, `${card.title} at ${width} px is cut`);
    if (!card.long) assert.ok(card.lines <= 1, `${card.title} at ${width} px wraps its cells into ${card.lines} lines`);
    assert.ok(card.card <= Math.max(card.table + 40, 18 * 16 + 40), `${card.title} at ${width} px: a ${card.card} px card for a ${card.table} px table`);
  }
  const members = cards.find((c) => c.title === 'Members');
  assert.ok(members && members.table > 0);
}

async function issueTableFits(page, width) {
  const fit = await page.$eval('#explorer-table', (box) => {
    const table = box.querySelector('#issue-table');
    const titles = [...table.querySelectorAll('tbody td:nth-child(2)')];
    return { cut: box.scrollWidth > box.clientWidth + 1, widths: `${box.scrollWidth}/${box.clientWidth}: ${[...table.querySelectorAll('thead th')].map((th) => `${th.textContent}=${Math.round(th.getBoundingClientRect().width)}`)} ${[...table.querySelectorAll('tbody tr:first-child td')].map((td) => td.textContent)}`, narrowest: Math.min(...titles.map((t) => t.getBoundingClientRect().width)),
      last: table.querySelector('thead th:last-child').getBoundingClientRect().right, right: box.getBoundingClientRect().right };
  });
  assert.equal(fit.cut, false, `the issue table at ${width} px is cut (${fit.widths})`);
  assert.ok(fit.last <= fit.right + 1, `the issue table's last column at ${width} px lies outside`);
  assert.ok(fit.narrowest >= 180, `issue titles at ${width} px squeezed to ${fit.narrowest} px`);
}

async function screenshots(page, name) {
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme: scheme });
    for (const [width, height] of WIDTHS) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(200);
      await page.locator('#results').screenshot({ path: path.join(shots, `${name}-${width}-${scheme}.png`) });
    }
  }
  await page.emulateMedia({ colorScheme: 'light' });
  await page.setViewportSize({ width: 1440, height: 900 });
}

// Each item's checks run on when an earlier item's fail, so that one run names every fault.
const failures = [];
async function item(name, checks) {
  try {
    await checks();
  } catch (error) {
    failures.push(`${name}: ${error.message.split('\n')[0]}`);
  }
}

const browser = await launch();
try {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  page.setDefaultTimeout(120000);
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(pageUrl);
  await page.locator('body[data-ready="true"]').waitFor();
  await page.click('#connect');
  await page.locator('#connected-to', { hasText: 'Connected to' }).waitFor();
  await page.click('#list-projects');
  await page.locator('#listing-title', { hasText: '(8)' }).waitFor();
  await page.click('button[aria-label="Use project tidepool"]');
  await page.check('input[name="mine-scope"][value="project"]');
  await page.click('#mine');
  await finished(page);
  await analyse(page, 'whole');

  const figures = await tableRows(page, '.repository[data-repository="git"]', 'Commit figures');
  const figure = (name) => figures.find(([key]) => key.text === name)?.[1];
  const git = await drawnCharts(page, '.repository[data-repository="git"] > .charts');
  const everyChart = await drawnCharts(page, '#results');

  // --- 1: the kinds of commits never draw a negative slice; the raw figure stays in the table
  await item('1 manual merges', async () => {
    const manual = figure('Manual merges');
    const raw = Number(manual.value ?? manual.text);
    assert.ok(raw < 0, `the sample's manual merges are no longer below zero: ${raw}`);
    const local = Number(figure('Coding related').text) + Number(figure('Binary file commits').text) + Number(figure('Merged merge requests').text);
    assert.equal(manual.text.replace(/\s+/g, ' '), `cannot be split: the local history holds more commits than GitLab's total (${local} local: `
      + `${local - Number(figure('Merged merge requests').text)} commits and ${figure('Merged merge requests').text} merged merge requests; ${figure('Total commits').text} on the server)`);
    assert.equal(Number(figure('Total commits').text) - local, raw, 'the raw figure is the unclamped difference');
    const kinds = chartNamed(git, 'Kinds of commits');
    assert.equal(kinds.type, 'doughnut');
    assert.deepEqual(kinds.labels, ['Coding related', 'Merged merge requests', 'Binary file commits']);
    assert.match(await page.textContent('.repository[data-repository="git"] figure[data-chart="Kinds of commits"] .chart-note'), /Manual merges cannot be split/);
    for (const chart of everyChart.filter((c) => c.type === 'bar' || c.type === 'doughnut')) {
      for (const d of chart.datasets) assert.ok(d.data.every((v) => v === null || Number(v) >= 0), `${chart.title} draws ${d.label} below zero`);
    }
  });

  // --- 2: figures that differ by definition say so, in one line and in "What the figures mean"
  await item('2 figures that must agree', async () => {
    const wiki = await tableRows(page, '.repository[data-repository="wiki"]', 'Commit figures');
    assert.deepEqual(wiki.map(([key]) => key.text), ['Total commits'], 'the wiki shows kinds it never counts');
    assert.match(await page.textContent('.repository[data-repository="wiki"] .table-card[data-table="Commit figures"] .hint'), /not split into kinds/);
    const perAuthor = chartNamed(git, 'Coding-related commits per author');
    const gitinspector = sum(perAuthor.datasets[0].data);
    assert.notEqual(gitinspector, Number(figure('Coding related').text), 'the sample no longer shows the two counts apart');
    assert.match(await page.textContent('.repository[data-repository="git"] figure[data-chart="Coding-related commits per author"] .chart-note'),
      new RegExp(`gitinspector's count: ${gitinspector} commits`));
    assert.match(await page.textContent('.repository[data-repository="git"] .table-card[data-table="Commit figures"] .hint'), /per-author chart counts gitinspector's commits/);
    const general = (await tableRows(page, '#details', 'General information')).map(([key]) => key.text);
    assert.ok(!general.some((name) => /working time/i.test(name)), 'a working time that is never measured is shown');
    assert.match(await page.textContent('#details .table-card[data-table="General information"] .hint'), /working time is not measured/);
    const features = chartNamed(everyChart, 'GitLab features');
    assert.ok(features.labels.includes('Issues with time logged') && !features.labels.some((l) => /entries/.test(l)));
    const generalChart = chartNamed(everyChart, 'General figures');
    assert.equal(generalChart.scales.y.title, 'issues');
    assert.equal(generalChart.scales.people.title, 'people per issue');
    assert.deepEqual(generalChart.datasets.find((d) => d.axis === 'people').data.map((v, i) => (v === null ? null : generalChart.labels[i])).filter(Boolean),
      ['Median participants', 'Mean participants']);
    assert.deepEqual(generalChart.scales.x.ticks, generalChart.labels);
    const links = await page.$$eval('#results a.meaning-link', (as) => as.map((a) => [a.textContent, a.getAttribute('href')]));
    for (const title of ['Commit figures', 'Kinds of commits', 'Coding-related commits per author', 'General information', 'GitLab features', 'Opened, closed, commented per user', 'General figures', 'Durations']) {
      const link = links.find(([text]) => text === title);
      assert.ok(link, `"${title}" has no link to what it means`);
      assert.equal(await page.locator(`#figure-meanings dt${link[1]}`).count(), 1, `${title}: ${link[1]} leads nowhere`);
    }
    await page.click('.repository[data-repository="git"] figure[data-chart="Kinds of commits"] a.meaning-link');
    assert.equal(await page.evaluate(() => location.hash), '#meaning-commit-kinds');
    assert.ok(await page.locator('#meaning-commit-kinds').isVisible());

  });

  // --- 5 and 7 over the whole history, at both widths
  for (const [width, height] of WIDTHS) {
    await page.setViewportSize({ width, height });
    await page.waitForTimeout(200);
    await item(`5 every person named at ${width} px`, () => everyPersonNamed(page, width));
    await item(`7 tables fit at ${width} px`, () => tablesFit(page, width));
  }
  await page.setViewportSize({ width: 1440, height: 900 });
  await screenshots(page, '01-whole-history');

  // --- 3: a bar opens what it counts; a bar of events lists the events
  await item('3 drill-down, whole history', async () => {
    const EVENT_BARS = [['closed', 'closing events'], ['commented on', 'comments']];
    for (const [series, words] of EVENT_BARS) {
      const value = await clickBar(page, 'Opened, closed, commented per user', 'Maren Okafor', series);
      const issues = await listed(page);
      assert.match(await page.textContent('#explorer-count'), new RegExp(`^${value} ${words} in ${issues} of \\d+ issues`));
      const events = await page.$$eval('#event-table tbody tr', (trs) => trs.map((tr) => [tr.cells[1].textContent, tr.cells[2].textContent]));
      assert.equal(events.length, value, `${series}: ${events.length} events listed for a bar of ${value}`);
      assert.ok(events.every(([what, who]) => what === series && who === 'Maren Okafor'));
      assert.ok(issues <= value && issues > 0);
    }
    const opened = await clickBar(page, 'Opened, closed, commented per user', 'Maren Okafor', 'opened');
    assert.equal(await listed(page), opened, 'the opened bar and its issues');
    const taking = await clickBar(page, 'Participation (issues per person)', 'Maren Okafor');
    assert.equal(await listed(page), taking, 'the participation bar and its issues');
  });
  await page.setViewportSize({ width: 1024, height: 768 });
  await page.click('#filter-clear');
  await item('7 issue table at 1024 px', () => issueTableFits(page, 1024));
  await page.locator('#explorer').screenshot({ path: path.join(shots, '02-explorer-1024.png') });
  await page.setViewportSize({ width: 1440, height: 900 });
  await item('7 issue table at 1440 px', () => issueTableFits(page, 1440));

  // --- 4 and 6 over the milestones: short labels, one unit, no figure twice, honest axes
  await page.selectOption('#preset', 'milestones');
  await page.click('#use-preset');
  await analyse(page, 'boxes');
  const periods = await page.$$eval('#result-period option', (os) => os.map((o) => o.textContent));
  const titles = periods.map((p) => p.replace(/ \(.*\)$/, ''));
  let comparison = await drawnCharts(page, '#comparison');
  await item('6 milestone labels', async () => {
    for (const chart of comparison) {
      assert.deepEqual(chart.scales.x.ticks, titles, `${chart.title}: ${chart.scales.x.ticks}`);
      assert.equal(chart.scales.x.rotation, 0);
      assert.equal(chart.tooltipTitle, periods[0]);
    }
  });
  await item('4 one unit, no figure twice, honest axes', async () => {
    for (const chart of comparison) assert.ok(chart.scales.y.title, `${chart.title} has no axis title`);
    const options = await page.$$eval('#result-figure option', (os) => os.map((o) => o.textContent));
    assert.deepEqual(options.filter((o, i) => options.indexOf(o) !== i), [], 'a figure is offered twice');
    assert.ok(options.includes('Open issues') && options.includes('Open tasks') && options.includes('Closed milestones'));
    const overall = chartNamed(comparison, comparison.find((c) => c.title.startsWith('Durations')).title);
    const unit = overall.scales.y.title;
    assert.equal(overall.title, `Durations (${unit}) over the time boxes`);
    assert.match(await page.textContent('#comparison .table-card .hint'), new RegExp(`Durations in ${unit}\\.`));
    const overGeneral = chartNamed(comparison, 'General figures over the time boxes');
    assert.equal(overGeneral.scales.y.title, 'issues');
    assert.equal(overGeneral.scales.people.title, 'people per issue');
    assert.ok(overGeneral.datasets.filter((d) => /participants/.test(d.label)).every((d) => d.axis === 'people'));
    for (let index = 0; index < periods.length; ++index) {
      await page.selectOption('#result-period', String(index));
      const durations = chartNamed(await drawnCharts(page, '#details'), 'Durations');
      assert.equal(durations.scales.y.title, unit, `${periods[index]}: durations in ${durations.scales.y.title}, the trend in ${unit}`);
    }
  });
  await screenshots(page, '03-milestones');

  // --- 3 within a time box: the bar, the list and the weekly chart agree
  await item('3 drill-down, time box', async () => {
    const active = periods.findIndex((p) => /Q2/.test(p));
    await page.selectOption('#result-period', String(active));
    const boxBar = await clickBar(page, 'Participation (issues per person)', 'Maren Okafor');
    const boxIssues = await listed(page);
    assert.equal(boxIssues, boxBar, `the box's participation bar says ${boxBar}, the list holds ${boxIssues}`);
    const weekly = await page.$eval('#explorer-charts figure[data-chart="Issues opened and closed per week"] canvas',
      (c) => Chart.getChart(c).data.datasets.map((d) => d.data.reduce((a, b) => a + b, 0)));
    assert.ok(weekly.every((count) => count <= boxIssues), `the weekly chart counts ${weekly} beside ${boxIssues} listed issues`);
    const boxClosed = await clickBar(page, 'Opened, closed, commented per user', 'Maren Okafor', 'closed');
    assert.equal(await page.locator('#event-table tbody tr').count(), boxClosed);
  });

  // --- 6 over weeks: "W14", the range in the tooltip, every week named and nothing cut
  await page.fill('#generate-from', '2026-03-02');
  await page.fill('#generate-to', '2026-06-28');
  await page.selectOption('#generate-step', 'week');
  await page.click('#generate-time-boxes');
  await analyse(page, 'boxes');
  for (const [width, height] of WIDTHS) {
    await page.setViewportSize({ width, height });
    await page.waitForTimeout(200);
    comparison = await drawnCharts(page, '#comparison');
    await item(`6 week labels at ${width} px`, async () => {
      for (const chart of comparison) {
        const weeks = chart.scales.x.ticks;
        assert.deepEqual(weeks, Array.from({ length: 17 }, (_, i) => `W${10 + i}`), `${chart.title} at ${width} px: ${weeks}`);
        assert.equal(chart.scales.x.rotation, 0, `${chart.title} at ${width} px turns its labels`);
        assert.ok(chart.scales.x.within, `${chart.title} at ${width} px: the week axis is cut`);
        assert.equal(chart.tooltipTitle, '2026-03-02 – 2026-03-08');
      }
    });
  }
  await page.setViewportSize({ width: 1440, height: 900 });
  await screenshots(page, '04-weeks');
  assert.deepEqual(failures, [], `\n${failures.join('\n')}`);
  assert.deepEqual(pageErrors, []);
  console.log('page figures: ok');
} finally {
  await browser.close();
}
