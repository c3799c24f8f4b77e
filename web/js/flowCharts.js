// The flow view's chart plans, pure: one period of a project's callbackFlow payload in, plans
// for chartCard out (kind 'custom': each plan builds its own Chart.js configuration).
import { color } from './charts.js';

const DAY_MS = 86400000;
const isWebAddress = (url) => typeof url === 'string' && /^https?:\/\//i.test(url);
const dateOfDay = (day) => new Date(day * DAY_MS).toISOString().slice(0, 10);
const fixed = (days) => (days === null || days === undefined ? '–' : `${Number(days).toFixed(1)} d`);

// "n 12 · median 3.0 d · mean 4.2 d · 85th 7.0 d · 95th 9.5 d"
export function statsLine(stats) {
  if (!stats || !stats.n) return 'n 0';
  return `n ${stats.n} · median ${fixed(stats.median)} · mean ${fixed(stats.mean)} · 85th ${fixed(stats.p85)} · 95th ${fixed(stats.p95)}`;
}

const dayAxis = (title) => ({
  type: 'linear', title: { display: true, text: title },
  ticks: { maxRotation: 0, autoSkipPadding: 16, callback: (v) => (Number.isInteger(v) ? dateOfDay(v) : '') },
});
const daysAxis = (title) => ({ beginAtZero: true, title: { display: true, text: title } });

// Stacked areas, done at the bottom: each day's issues per stage.
function cumulativeFlow(period, stages) {
  const series = [...period.cumulative_flow].reverse();
  const datasets = series.map((s) => ({
    label: s.stage,
    data: s.counts,
    fill: true,
    pointRadius: 0,
    borderWidth: 1,
    borderColor: color(stages.indexOf(s.stage)),
    backgroundColor: color(stages.indexOf(s.stage)) + '99',
  }));
  return {
    title: 'Cumulative flow', kind: 'custom', figureUnit: 'issues', labels: period.days, datasets, fileName: 'cumulative-flow', tall: true,
    note: 'Issues in each stage at the end of each day (UTC), stacked.',
    config: ({ plugins }) => ({
      type: 'line', data: { labels: period.days, datasets },
      options: { plugins, interaction: { mode: 'index', intersect: false },
        scales: { x: { ticks: { maxRotation: 0, autoSkipPadding: 16 }, title: { display: true, text: 'day' } },
          y: { stacked: true, beginAtZero: true, ticks: { precision: 0 }, title: { display: true, text: 'issues' } } } },
    }),
  };
}

// Open the issue behind a clicked dot, as the explorer's links do.
function openIssueOf(points) {
  return (event, elements) => {
    const hit = elements.find((e) => e.datasetIndex === 0);
    const url = hit ? points[hit.index]?.web_url : null;
    if (isWebAddress(url)) window.open(url, '_blank', 'noopener');
  };
}

function percentileLine(label, value, from, to, index) {
  return { label, data: [{ x: from, y: value }, { x: to, y: value }], type: 'line', pointRadius: 0, borderDash: [6, 4],
    borderWidth: 1.5, borderColor: color(index), fill: false };
}

function cycleScatter(period) {
  const { points, cycle } = period.cycle_times;
  const dots = points.map((p) => ({ x: Date.parse(p.closed) / DAY_MS, y: p.cycle_days }));
  const xs = dots.map((d) => d.x);
  const from = Math.min(...xs);
  const to = Math.max(...xs);
  const datasets = [{ label: 'cycle time', data: dots, backgroundColor: color(0), pointRadius: 3 }];
  if (points.length) {
    [['50th', cycle.p50], ['85th', cycle.p85], ['95th', cycle.p95]].forEach(([name, value], i) =>
      datasets.push(percentileLine(`${name} percentile`, value, from, to, i + 1)));
  }
  return {
    title: 'Cycle time of each closed issue', kind: 'custom', figureUnit: 'days', labels: points.map((p) => p.iid), datasets,
    fileName: 'cycle-times', pickNote: 'Click a dot to open its issue.', clickable: true,
    note: `Cycle time: ${statsLine(cycle)}. Lead time: ${statsLine(period.cycle_times.lead)}. ` +
      `${period.cycle_times.reopened_issues} reopened.`,
    config: ({ plugins }) => ({
      type: 'scatter', data: { datasets },
      options: { plugins: { ...plugins,
        tooltip: { callbacks: { label: (item) => (item.datasetIndex === 0
          ? `#${points[item.dataIndex].iid} ${points[item.dataIndex].title}: ${item.parsed.y} d`
          : `${item.dataset.label}: ${item.parsed.y} d`) } } },
      onClick: openIssueOf(points),
      onHover: (event, elements) => { if (event.native?.target) event.native.target.style.cursor = elements.some((e) => e.datasetIndex === 0) ? 'pointer' : 'default'; },
      scales: { x: dayAxis('closed'), y: daysAxis('cycle time (days)') } },
    }),
  };
}

function throughput(period) {
  const { weeks, closed, running_median: median } = period.throughput;
  const datasets = [
    { label: 'closed', data: closed, backgroundColor: color(0), order: 2 },
    { label: 'running median', data: median, type: 'line', borderColor: color(1), backgroundColor: color(1), pointRadius: 0, order: 1 },
  ];
  return {
    title: 'Throughput per week', kind: 'custom', figureUnit: 'issues closed per week', labels: weeks, datasets, fileName: 'throughput',
    note: 'Issues closed each week (from Monday, UTC), with the median of the weeks so far.',
    config: ({ plugins }) => ({
      type: 'bar', data: { labels: weeks.map((w) => `W ${w}`), datasets },
      options: { plugins,
        scales: { x: { ticks: { maxRotation: 0, autoSkipPadding: 12 } }, y: { beginAtZero: true, ticks: { precision: 0 }, title: { display: true, text: 'issues' } } } },
    }),
  };
}

function ageing(period, stages) {
  const { issues, p85_cycle_days: p85 } = period.ageing;
  const open = stages.filter((s) => s !== 'Closed');
  // Dots of one stage spread sideways a little, in a fixed pattern, so they do not hide each other.
  const dots = issues.map((issue, i) => ({ x: open.indexOf(issue.stage) + ((i % 7) - 3) * 0.06, y: issue.age_days }));
  const datasets = [{ label: 'age of an open issue', data: dots, backgroundColor: color(3), pointRadius: 3 }];
  if (p85 !== null) datasets.push(percentileLine('85th percentile of past cycle times', p85, -0.5, open.length - 0.5, 1));
  return {
    title: 'Ageing work in progress', kind: 'custom', figureUnit: 'days', labels: issues.map((i) => i.iid), datasets, fileName: 'ageing-work',
    pickNote: 'Click a dot to open its issue.', clickable: true,
    note: `${issues.length} open issue(s) by their stage now and their age; above the line is older than 85 % of the closed issues took.`,
    config: ({ plugins }) => ({
      type: 'scatter', data: { datasets },
      options: { plugins: { ...plugins,
        tooltip: { callbacks: { label: (item) => (item.datasetIndex === 0
          ? `#${issues[item.dataIndex].iid} ${issues[item.dataIndex].title}: ${item.parsed.y} d in ${issues[item.dataIndex].stage}`
          : `${item.dataset.label}: ${item.parsed.y} d`) } } },
      onClick: openIssueOf(issues),
      scales: { x: { type: 'linear', min: -0.5, max: open.length - 0.5, title: { display: true, text: 'stage now' },
        afterBuildTicks: (axis) => { axis.ticks = open.map((_, value) => ({ value })); },
        ticks: { callback: (v) => open[v] ?? '' } },
      y: daysAxis('age (days)') } },
    }),
  };
}

function timeInStage(period) {
  const rows = period.time_in_stage;
  const labels = rows.map((r) => `${r.stage} (n ${r.issues})`);
  const datasets = [
    { label: 'median', data: rows.map((r) => r.median_days ?? 0), backgroundColor: color(0) },
    { label: '85th percentile', data: rows.map((r) => r.p85_days ?? 0), backgroundColor: color(1) },
  ];
  return {
    title: 'Time in each stage', kind: 'custom', figureUnit: 'days', labels, datasets, fileName: 'time-in-stage',
    note: 'Per issue, every pass through a stage added up; n issues passed through it.',
    config: ({ plugins }) => ({
      type: 'bar', data: { labels, datasets },
      options: { plugins, scales: { y: daysAxis('days') } },
    }),
  };
}

function burnUp(chart) {
  const days = chart.days;
  const datasets = [
    { label: 'scope', data: chart.scope, borderColor: color(0), backgroundColor: color(0), pointRadius: 0, stepped: true },
    { label: 'done', data: chart.done, borderColor: color(2), backgroundColor: color(2), pointRadius: 0, stepped: true },
    { label: 'scope on the first day', data: days.map(() => chart.first_day_scope), borderColor: color(8), borderDash: [6, 4], pointRadius: 0 },
  ];
  return {
    title: `Burn-up: ${chart.milestone}`, kind: 'custom', figureUnit: 'issues', labels: days, datasets, fileName: `burn-up-${chart.milestone}`,
    note: `From ${chart.from} to ${chart.to ?? 'no due date'}: issues in the milestone on each day, and those of them closed.`,
    config: ({ plugins }) => ({
      type: 'line', data: { labels: days, datasets },
      options: { plugins, interaction: { mode: 'index', intersect: false },
        scales: { x: { ticks: { maxRotation: 0, autoSkipPadding: 16 } }, y: { beginAtZero: true, ticks: { precision: 0 }, title: { display: true, text: 'issues' } } } },
    }),
  };
}

// The six kinds of chart of one period; burn-up once per milestone of the period.
export function flowPlans(period, stages) {
  return [cumulativeFlow(period, stages), cycleScatter(period), throughput(period), ageing(period, stages),
    timeInStage(period), ...period.burn_up.map(burnUp)];
}
