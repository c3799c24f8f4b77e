// The page as a newcomer meets it: state after a reload, readable figures with many authors,
// empty periods, the narrow layout, presets, and every view in the light and the dark scheme.
//   node page_views.mjs PAGE_URL GITLAB_URL SCREENSHOT_DIR FIXTURE_DIR GIT_REPO
import assert from 'node:assert/strict';
import path from 'node:path';
import { launch } from './browser.mjs';
import { fixtureReader, variant } from './payloads.mjs';

const [pageUrl, gitlabUrl, shots, fixtureDir, repoPath] = process.argv.slice(2);
const fixture = fixtureReader(fixtureDir);
const UNSTICK = '.topbar, .results-controls { position: static !important; }';

// Every command name the program knows: none may reach the user outside the log.
const COMMANDS = ['setupApi', 'find_project_names_for_gitlab_url', 'find_group_names_for_gitlab_url', 'select_git_path',
  'select_wiki_path', 'start_mining_project', 'start_mining_group', 'start_mining_individual_projects',
  'start_group_analysis', 'start_time_boxed_group_analysis', 'start_individual_projects_analysis',
  'start_time_boxed_individual_projects_analysis', 'start_single_project_analysis',
  'start_single_time_boxed_project_analysis', 'get_state', 'list_event_logs', 'test_connection', 'search_projects', 'get_issue_table',
  'get_milestones', 'clear_git_path', 'clear_wiki_path'];

const AUTHORS = Array.from({ length: 19 }, (_, i) => `Author ${String(i + 1).padStart(2, '0')}`);

// The git payloads of a repository with 19 authors.
function manyAuthors() {
  const git = fixture('repo_git.json');
  const user = fixture('repo_users_git.json')[0];
  const group = fixture('repo_group_git.json');
  const perAuthor = (base) => AUTHORS.map((name, i) => ({ name, value: base + 19 - i }));
  const bars = (names) => names.map((name) => ({ name, series: perAuthor(10) }));
  return {
    git,
    users: AUTHORS.map((name) => ({ ...user, _user_name: name })),
    group: {
      ...group,
      _pi_group_chart_total_commits: perAuthor(1),
      _total_insert_deletions_group_bar_chart: bars(['Insertions', 'Deletions']),
      _pi_group_chart_coding_related_commits: perAuthor(0),
      _coding_related_insert_deletions_group_bar_chart: bars(['Insertions', 'Deletions']),
      _survived_pi_chart: perAuthor(100),
    },
  };
}

async function finished(page) {
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
}

async function ready(page) {
  await page.locator('#status[data-state="connected"]').waitFor();
  await page.locator('body[data-ready="true"]').waitFor();
}

// Visible text outside the log, where a command name would be a leak of the program's insides.
const visibleText = (page) => page.evaluate(() => {
  const clone = document.body.cloneNode(true);
  clone.querySelector('#log-panel')?.remove();
  return [...document.body.querySelectorAll('body *')]
    .filter((node) => !node.closest('#log-panel') && node.checkVisibility?.() && node.childNodes.length)
    .flatMap((node) => [...node.childNodes].filter((c) => c.nodeType === Node.TEXT_NODE).map((c) => c.textContent))
    .join(' ');
});

async function noCommandNames(page, where) {
  const text = await visibleText(page);
  const leaked = COMMANDS.filter((name) => text.includes(name));
  assert.deepEqual(leaked, [], `command names visible ${where}`);
}

// Elements the page hid must not take any room.
async function hiddenStayHidden(page, where) {
  const shown = await page.$$eval('[hidden]', (nodes) => nodes.filter((n) => getComputedStyle(n).display !== 'none').map((n) => n.id || n.className || n.tagName));
  assert.deepEqual(shown, [], `hidden elements displayed ${where}`);
}

// Nothing wider than the window, except inside a container that scrolls or clips it.
async function fitsWidth(page, width) {
  const wide = await page.evaluate((limit) => {
    const clipped = (node) => {
      for (let p = node.parentElement; p && p !== document.body; p = p.parentElement) {
        if (getComputedStyle(p).overflowX !== 'visible') return true;
      }
      return false;
    };
    return [...document.querySelectorAll('body *')]
      .filter((n) => n.checkVisibility?.() && !n.closest('.visually-hidden, .skip'))
      .filter((n) => { const r = n.getBoundingClientRect(); return r.width > 0 && (r.right > limit + 1 || r.left < -1); })
      .filter((n) => !clipped(n))
      .map((n) => `${n.tagName}#${n.id}.${n.className}`);
  }, width);
  assert.deepEqual(wide, [], `elements wider than ${width} px`);
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'the page scrolls sideways');
}

// The plot itself, not only its canvas, keeps room: legends and labels may not squeeze it.
async function plotsNotSqueezed(page, where) {
  const squeezed = await page.$$eval('figure.chart canvas', (canvases) => canvases.map((c) => Chart.getChart(c)).filter(Boolean)
    .filter((chart) => chart.chartArea.bottom - chart.chartArea.top < 100)
    .map((chart) => `${chart.canvas.closest('figure').dataset.chart}: ${Math.round(chart.chartArea.bottom - chart.chartArea.top)} px`));
  assert.deepEqual(squeezed, [], `plots squeezed ${where}`);
}

// Text squeezed into a column a few characters wide (a URL or a title one letter a line).
async function noSqueezedText(page, where) {
  const squeezed = await page.$$eval('td, th, li, p, span, h3, h4', (nodes) => nodes
    .filter((n) => n.checkVisibility?.() && !n.closest('.visually-hidden'))
    .filter((n) => { const r = n.getBoundingClientRect(); return n.textContent.trim().length >= 6 && r.width > 0 && r.width < 40; })
    .map((n) => `${n.tagName}: ${n.textContent.trim().slice(0, 30)}`));
  assert.deepEqual(squeezed, [], `text squeezed ${where}`);
}

// No button sticks out of its panel (a cut-off "Remove"), unless it sits in a scrolling table.
async function buttonsInsidePanels(page, where) {
  const out = await page.$$eval('.panel button', (buttons) => buttons
    .filter((b) => b.checkVisibility?.() && !b.closest('.table-scroll, .listing-scroll, .json-tree'))
    .filter((b) => {
      const r = b.getBoundingClientRect();
      const panel = b.closest('.panel').getBoundingClientRect();
      return r.left < panel.left - 0.5 || r.right > panel.right + 0.5;
    })
    .map((b) => b.getAttribute('aria-label') || b.textContent));
  assert.deepEqual(out, [], `buttons cut off ${where}`);
}

const shotsTaken = [];
async function viewShots(page, scheme) {
  await page.emulateMedia({ colorScheme: scheme });
  const views = [
    ['connect', '#connection'], ['find', '#find'], ['mine', '#mine-panel'], ['time-boxes', '#time-boxes-panel'],
    ['analyse', '#analyse-panel'], ['event-logs', '#event-logs-panel'], ['comparison', '#comparison'],
    ['details', '#details'], ['repository', '#repository-results'],
  ];
  for (const [name, selector] of views) {
    const file = `${scheme}-${name}.png`;
    await page.locator(selector).screenshot({ path: path.join(shots, file), style: UNSTICK });
    shotsTaken.push(file);
  }
  await page.screenshot({ path: path.join(shots, `${scheme}-page-top.png`) });
}

const browser = await launch();
try {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  page.setDefaultTimeout(20000);
  await page.clock.setFixedTime(new Date('2027-01-15T10:00:00Z'));
  const pageErrors = [];
  const missing = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.on('response', (response) => { if (response.status() >= 400) missing.push(`${response.status()} ${response.url()}`); });

  await page.goto(pageUrl);
  await ready(page);
  await hiddenStayHidden(page, 'at start');
  assert.equal(await page.locator('#activity').isVisible(), false, 'the empty activity strip shows at start');
  assert.equal(await page.evaluate(() => document.querySelector('link[rel="icon"]').href.endsWith('favicon.svg')), true);

  // The days field belongs to the "number of days" step only.
  assert.equal(await page.locator('#generate-days').isVisible(), false);
  await page.selectOption('#generate-step', 'days');
  assert.equal(await page.locator('#generate-days').isVisible(), true);
  await page.selectOption('#generate-step', 'month');
  assert.equal(await page.locator('#generate-days').isVisible(), false);

  // A failed connection reads in plain words, and the program says it is not connected.
  await page.fill('#server-url', 'http://127.0.0.1:1/');
  await page.click('#connect');
  await page.locator('#connect-error').waitFor();
  await finished(page);
  await noCommandNames(page, 'after a failed connection');
  await page.reload();
  await ready(page);
  assert.equal(await page.textContent('#connected-to'), 'Not connected.');
  assert.equal(await page.inputValue('#server-url'), 'http://127.0.0.1:1/');

  // Connect, choose project and folder, mine: the event log appears in the list on disk.
  await page.fill('#server-url', gitlabUrl);
  await page.selectOption('#analysis-type', 'most');
  await page.click('#connect');
  await page.locator('#connected-to', { hasText: `Connected to ${gitlabUrl}` }).waitFor();
  await page.fill('#project-id', '7');
  await page.click('#choose-git');
  await page.locator('#git-path', { hasText: repoPath }).waitFor();
  assert.equal(await page.locator('#event-logs').isVisible(), false);
  await page.click('#mine');
  await finished(page);
  await page.locator('#event-logs tbody tr').first().waitFor();
  assert.deepEqual(await page.$$eval('#event-logs tbody tr', (trs) => trs.map((tr) => [...tr.cells].slice(0, 3).map((c) => c.textContent))),
    [['alpha', '7', gitlabUrl]]);

  // Results: the first month had no activity, so the results open on the second.
  const rawNone = fixture('project_raw_no_issues.json');
  const visualNone = fixture('project_visual_no_issues.json');
  const raw = fixture('project_raw.json');
  const visual = fixture('project_visual.json');
  const authors = manyAuthors();
  const report = fixture('gitinspector_report.json');
  await page.fill('#generate-from', '2020-01-01');
  await page.fill('#generate-to', '2020-03-31');
  await page.click('#generate-time-boxes');
  await page.check('input[name="analyse-period"][value="boxes"]');
  await page.click('#analyse');
  await finished(page);
  await page.evaluate((d) => {
    callbackProjectAnalysis([d.rawNone, d.raw, d.raw2], [d.visualNone, d.visual, d.visual2], [d.report, d.report, d.report], [], [3, 3, 3]);
    callbackVisualizationData([d.git, d.git, d.git], [], [d.users, d.users, d.users], [d.group, d.group, d.group], [], []);
  }, { rawNone, raw, raw2: variant(raw, 2), visualNone, visual, visual2: variant(visual, 2), report, ...authors });
  await page.locator('#results-body').waitFor();
  assert.equal(await page.inputValue('#result-period'), '1', 'the results did not open on the first month with activity');
  await hiddenStayHidden(page, 'with single-project results');
  assert.equal(await page.locator('#result-figure-label').isVisible(), false);
  const controlsRow = await page.evaluate(() => ['#result-period', '#download-json'].map((s) => Math.round(document.querySelector(s).getBoundingClientRect().top)));
  assert.ok(Math.abs(controlsRow[0] - controlsRow[1]) < 15, `"Download JSON" on a row of its own: ${controlsRow}`);

  // 19 authors: the pie keeps the largest ten (the rest as "others"), bars grow, no chart is squeezed.
  const pie = await page.$eval('.repository[data-repository="git"] figure[data-chart="Commits per author"] canvas',
    (c) => Chart.getChart(c).data.labels);
  assert.deepEqual(pie, [...AUTHORS.slice(0, 9), '10 others']);
  assert.match(await page.textContent('.repository[data-repository="git"] figure[data-chart="Commits per author"] .chart-note'), /Others: Author 10, .*Author 19\./);
  const heights = await page.$$eval('figure.chart canvas', (canvases) => canvases.filter((c) => Chart.getChart(c))
    .map((c) => [c.closest('figure').dataset.chart, Math.round(c.getBoundingClientRect().height)]));
  assert.ok(heights.length > 20, 'too few charts drawn');
  assert.deepEqual(heights.filter(([, h]) => h < 150), [], 'charts under 150 px');
  await plotsNotSqueezed(page, 'of the single project');
  const legendFits = await page.$eval('.repository[data-repository="git"] figure[data-chart="Commits per author"] canvas', (c) => {
    const chart = Chart.getChart(c);
    return chart.legend.legendItems.length === chart.data.labels.length && chart.chartArea.bottom - chart.chartArea.top >= 100;
  });
  assert.ok(legendFits, 'the pie legend leaves the pie no room');

  // Labels a person reads, the raw key kept in the tooltip; the figure that is always 0 left out.
  const general = await page.$$eval('section[data-table="General information"] tbody th', (ths) => ths.map((th) => [th.textContent, th.title]));
  assert.ok(general.some(([text, key]) => text === 'Average description length (characters)' && key === '_avg_decr_length'));
  assert.ok(general.some(([text]) => text === 'Mean time to first assignment'));
  assert.ok(!general.some(([, key]) => key === '_avg_title_length'), 'average title length shown');
  assert.ok((await page.$$eval('section[data-table="Milestone statistics"] tbody th', (ths) => ths.map((t) => t.textContent))).includes('With planned start'));
  assert.deepEqual(await page.$$eval('section[data-table="Members"] tbody tr', (trs) => trs.map((tr) => tr.cells[3].textContent)),
    ['Maintainer', 'Developer', 'Developer']);
  assert.match(await page.textContent('.repository[data-repository="git"] details.author summary'), /— 15 commits/);
  // Days as a real axis: 2 March, 3 March, 5 March lie 1 and 2 days apart, a missing day a gap.
  const dayAxis = await page.$eval('.repository[data-repository="git"] figure[data-chart="Commits per day"] canvas', (c) => {
    const chart = Chart.getChart(c);
    const points = chart.data.datasets[0].data;
    const at = (i) => chart.scales.x.getPixelForValue(points.filter((p) => p.y !== null)[i].x);
    return {
      y: chart.options.scales.y.title.text,
      ticks: chart.scales.x.ticks.every((t) => t.label === '' || /^\d{4}-\d\d-\d\d$/.test(t.label)),
      spacing: Math.round((at(2) - at(1)) / (at(1) - at(0))),
      gap: points.some((p) => p.y === null),
    };
  });
  assert.deepEqual(dayAxis, { y: 'commits', ticks: true, spacing: 2, gap: true });
  const changes = await page.$eval('.repository[data-repository="git"] figure[data-chart="Changes per day"] canvas',
    (c) => Chart.getChart(c).data.datasets.map((d) => d.label));
  assert.ok(changes.includes('changed files'));

  // A git folder that is not the project's clone: said beside the figures, negative ones explained.
  assert.equal(await page.locator('.origin-note').count(), 0);
  const state = { server: gitlabUrl, branchAnalysis: 'most', connected: true, gitFolder: repoPath, wikiFolder: '' };
  await page.evaluate((s) => callbackState({ ...s, gitFolderIsProjectClone: false }), state);
  assert.match(await page.textContent('.repository[data-repository="git"] .origin-note'), /not this project's clone/);
  assert.match(await page.textContent('.repository[data-repository="git"] figure[data-chart="Deleted lines: coding related and others"] .chart-note'),
    /Below zero: the git folder is not this project's clone/);
  await page.locator('.repository[data-repository="git"]').screenshot({ path: path.join(shots, 'light-not-the-clone.png'), style: UNSTICK });
  await page.evaluate((s) => callbackState({ ...s, gitFolderIsProjectClone: true }), state);
  assert.equal(await page.locator('.origin-note').count(), 0);

  // The month without issues says so instead of drawing empty axes.
  await page.selectOption('#result-period', '0');
  assert.match(await page.textContent('#project-charts figure[data-chart="Issue states"]'), /No activity in this period/);
  assert.match(await page.textContent('#project-charts figure[data-chart="Durations"]'), /No activity in this period/);
  await page.selectOption('#result-period', '1');
  await noCommandNames(page, 'with results');

  // Presets, seen from the fixed day 2027-01-15.
  const boxRows = () => page.$$eval('#time-boxes tbody tr', (trs) => trs.map((tr) => [...tr.querySelectorAll('input')].map((i) => i.value)));
  await page.selectOption('#preset', 'last-quarter');
  await page.click('#use-preset');
  assert.deepEqual(await boxRows(), [['2026-10-01', '2026-12-31']]);
  await page.selectOption('#preset', 'last-30-days');
  await page.click('#use-preset');
  assert.deepEqual(await boxRows(), [['2026-12-17', '2027-01-15']]);
  // One box per milestone comes from the chosen project's event log, not from the results shown.
  await page.selectOption('#preset', 'milestones');
  await page.click('#use-preset');
  await page.locator('#time-box-error', { hasText: 'None of the 0 milestone(s) of alpha has both a start and a due date.' }).waitFor();
  assert.deepEqual(await boxRows(), [['2026-12-17', '2027-01-15']]);
  await buttonsInsidePanels(page, 'at 1440 px');
  await noSqueezedText(page, 'at 1440 px');

  // A reload: the program's connection and folder, the chosen id, the results and the period.
  await page.selectOption('#result-period', '2');
  await page.reload();
  await ready(page);
  // The held connection is checked again after the reload.
  await page.locator('#connected-to', { hasText: `Connected to ${gitlabUrl} as tester (GitLab 16.10.0-pre).` }).waitFor();
  assert.equal(await page.inputValue('#analysis-type'), 'most');
  assert.equal(await page.textContent('#git-path'), repoPath);
  assert.equal(await page.inputValue('#project-id'), '7');
  await page.locator('#results-body').waitFor();
  assert.equal(await page.inputValue('#result-period'), '2');
  assert.match(await page.textContent('#results-origin'), /From a single-project analysis per time box, kept from /);
  assert.equal(await page.locator('.repository[data-repository="git"] details.author').count(), 19);
  assert.equal(await page.locator('#event-logs tbody tr').count(), 1);

  // 1024 px: nothing wider than the window, the project list readable, the sticky bars small.
  await page.setViewportSize({ width: 1024, height: 768 });
  await page.click('#list-projects');
  await finished(page);
  await page.click('button[aria-label="Add project Beta Tools to the list"]');
  await fitsWidth(page, 1024);
  await page.locator('#find').screenshot({ path: path.join(shots, 'light-1024-find.png'), style: UNSTICK });
  const urlCell = await page.$eval('#project-list tbody td', (td) => td.getBoundingClientRect().width);
  assert.ok(urlCell >= 150, `server URLs squeezed to ${urlCell} px`);
  await buttonsInsidePanels(page, 'at 1024 px');
  await noSqueezedText(page, 'at 1024 px');
  await page.locator('#results').scrollIntoViewIfNeeded();
  await page.evaluate(() => window.scrollBy(0, 400));
  const sticky = await page.evaluate(() => {
    const covered = ['#topbar', '.results-controls'].map((s) => document.querySelector(s))
      .filter((n) => n && getComputedStyle(n).position === 'sticky').reduce((sum, n) => sum + n.getBoundingClientRect().height, 0);
    return Math.round(covered);
  });
  assert.ok(sticky <= 100, `sticky bars take ${sticky} of 768 px`);
  await page.screenshot({ path: path.join(shots, 'light-1024-results.png') });
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: path.join(shots, 'light-1024-top.png'), fullPage: true });

  // Dark mode follows the system, charts included.
  await page.setViewportSize({ width: 1440, height: 900 });
  await viewShots(page, 'light');
  const lightTicks = await page.$eval('#project-charts canvas', (c) => Chart.getChart(c).options.plugins.legend.labels.color);
  await viewShots(page, 'dark');
  const dark = await page.evaluate(() => ({
    back: getComputedStyle(document.documentElement).backgroundColor,
    ticks: Chart.getChart(document.querySelector('#project-charts figure[data-chart="General figures"] canvas')).scales.x.options.ticks.color,
    legend: Chart.getChart(document.querySelector('#project-charts canvas')).options.plugins.legend.labels.color,
  }));
  assert.equal(dark.back, 'rgb(17, 22, 27)');
  assert.equal(dark.ticks, '#e3e8ed');
  assert.notEqual(dark.legend, lightTicks, 'the charts kept the light colours');
  await page.setViewportSize({ width: 1024, height: 768 });
  await fitsWidth(page, 1024);
  await page.screenshot({ path: path.join(shots, 'dark-1024-top.png'), fullPage: true });

  // Many series: a group of twelve projects over two periods keeps a scrollable legend.
  const projects = Array.from({ length: 12 }, (_, i) => `Project ${i + 1}`);
  await page.evaluate((d) => callbackGroupAnalysis(d.raws, d.visuals), {
    raws: [projects.map((name, i) => variant(raw, i + 1, name)), projects.map((name, i) => variant(raw, i + 2, name))],
    visuals: [projects.map((_, i) => variant(visual, i + 1)), projects.map((_, i) => variant(visual, i + 2))],
  });
  const overTime = page.locator('#comparison figure.chart').nth(1);
  assert.equal(await overTime.locator('.chart-legend li').count(), 12);
  assert.ok((await overTime.locator('canvas').boundingBox()).height >= 150);
  await plotsNotSqueezed(page, 'of twelve projects');
  await noCommandNames(page, 'with group results');
  await page.locator('#comparison').screenshot({ path: path.join(shots, 'light-group-12-projects.png'), style: UNSTICK });

  assert.deepEqual(missing, [], 'requests that failed');
  assert.deepEqual(pageErrors, []);
  console.log('page views test passed; screenshots:', shotsTaken.join(' '));
} finally {
  await browser.close();
}
