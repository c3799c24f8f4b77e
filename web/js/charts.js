// Chart cards over the vendored Chart.js (global `Chart`): built as DOM first, drawn once they
// stand in the page (Chart.js measures its container), and drawn late inside closed <details>.
import { el } from './dom.js';
import { fileSafe, saveCanvasPng } from './downloads.js';

export const PALETTE = ['#2f6fb3', '#d9711c', '#2e8b57', '#c0392b', '#7d5cb8', '#a68321', '#1f9bab', '#c2559a',
  '#5d6d7e', '#6f9a2c', '#8c4a2f', '#3f51b5'];
export const color = (index) => PALETTE[index % PALETTE.length];

const pending = new WeakMap();
const drawn = new Set();

// PNGs get the page's white instead of a transparent background.
const whiteBackground = {
  id: 'quarvexBackground',
  beforeDraw(chart) {
    const { ctx, width, height } = chart;
    ctx.save();
    ctx.globalCompositeOperation = 'destination-over';
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, width, height);
    ctx.restore();
  },
};

export function setupCharts() {
  Chart.defaults.animation = false;
  Chart.defaults.responsive = true;
  Chart.defaults.maintainAspectRatio = false;
  Chart.defaults.font.family = getComputedStyle(document.body).fontFamily;
  Chart.defaults.color = '#1d232a';
  Chart.defaults.plugins.legend.labels.boxWidth = 12;
  Chart.register(whiteBackground);
}

// Duration texts ("3.0 day(s)", "12 second(s)", "~ 1 second") as seconds; null if unreadable.
export function durationSeconds(text) {
  if (typeof text === 'number') return text;
  if (typeof text !== 'string') return null;
  if (text.trim() === '~ 1 second') return 1;
  const match = /^(-?[\d.]+)\s*(day|hour|minute|second)\(s\)$/.exec(text.trim());
  if (!match) return null;
  return Number(match[1]) * { day: 86400, hour: 3600, minute: 60, second: 1 }[match[2]];
}

export const isNameValueList = (list) => Array.isArray(list) && list.every((e) => e && typeof e === 'object' && 'name' in e && 'value' in e);
export const isSeriesList = (list) => Array.isArray(list) && list.every((e) => e && typeof e === 'object' && Array.isArray(e.series));

// Series entries as Chart.js data: one dataset per entry, labels the union of the entries' names.
export function seriesData(list, { sortLabels = false } = {}) {
  const labels = [];
  const seen = new Set();
  for (const entry of list) {
    for (const point of entry.series) {
      if (!seen.has(point.name)) {
        seen.add(point.name);
        labels.push(point.name);
      }
    }
  }
  if (sortLabels) labels.sort();
  const datasets = list.map((entry, index) => {
    const values = new Map(entry.series.map((p) => [p.name, p.value]));
    return { label: entry.name, data: labels.map((l) => (values.has(l) ? values.get(l) : null)), backgroundColor: color(index), borderColor: color(index) };
  });
  return { labels, datasets };
}

// Per-user series entries (user -> actions) as stacked bars: one bar per user, one colour per action.
export function stackedUserData(list) {
  const users = list.map((entry) => entry.name);
  const actions = [];
  for (const entry of list) for (const p of entry.series) if (!actions.includes(p.name)) actions.push(p.name);
  const datasets = actions.map((action, index) => ({
    label: action,
    data: list.map((entry) => entry.series.find((p) => p.name === action)?.value ?? 0),
    backgroundColor: color(index),
  }));
  return { labels: users, datasets };
}

function configFor(plan) {
  const { kind, labels, datasets } = plan;
  const many = labels.length > 10;
  const base = { plugins: { legend: { display: datasets.length > 1 || kind === 'pie' } } };
  switch (kind) {
    case 'pie':
      return { type: 'doughnut', data: { labels, datasets: datasets.map((d) => ({ ...d, backgroundColor: labels.map((_, i) => color(i)) })) },
        options: { ...base, plugins: { legend: { position: labels.length > 6 ? 'right' : 'bottom' }, tooltip: plan.tooltip } } };
    case 'line':
      return { type: 'line', data: { labels, datasets: datasets.map((d) => ({ ...d, fill: false, tension: 0.15, pointRadius: labels.length > 60 ? 0 : 2, spanGaps: true })) },
        options: { ...base, scales: { y: { beginAtZero: true, title: axisTitle(plan.yTitle) } }, plugins: { ...base.plugins, tooltip: plan.tooltip } } };
    case 'stacked':
      return { type: 'bar', data: { labels, datasets },
        options: { ...base, indexAxis: many ? 'y' : 'x', plugins: { legend: { display: true } },
          scales: { x: { stacked: true, beginAtZero: true }, y: { stacked: true, beginAtZero: true } } } };
    default: // 'bar'
      return { type: 'bar', data: { labels, datasets },
        options: { ...base, indexAxis: plan.horizontal || many ? 'y' : 'x',
          scales: { x: { beginAtZero: true, title: axisTitle(plan.horizontal ? plan.yTitle : undefined) }, y: { beginAtZero: true, title: axisTitle(plan.horizontal ? undefined : plan.yTitle) } },
          plugins: { ...base.plugins, tooltip: plan.tooltip } } };
  }
}

const axisTitle = (text) => (text ? { display: true, text } : undefined);

// A chart card: title, canvas (drawn later by drawCharts), PNG download; or a note when empty.
// plan: {title, kind: 'bar'|'pie'|'line'|'stacked', labels, datasets, note, tall, yTitle, tooltip}
export function chartCard(plan) {
  const empty = !plan.labels || plan.labels.length === 0 || plan.datasets.length === 0;
  const figure = el('figure', { class: 'chart' + (empty ? ' empty' : '') + (plan.tall ? ' tall' : ''), dataset: { chart: plan.title } });
  const caption = el('figcaption', {}, el('span', { class: 'chart-title' }, plan.title));
  figure.append(caption);
  if (empty) {
    figure.append(el('p', { class: 'empty-note' }, plan.emptyText || 'Nothing to draw for this period.'));
    return figure;
  }
  const canvas = el('canvas', { role: 'img', 'aria-label': plan.title });
  const box = el('div', { class: 'chart-box' }, canvas);
  if (plan.kind === 'stacked' || plan.kind === 'bar') {
    const rows = plan.labels.length;
    if (rows > 10) box.style.height = Math.min(1600, 60 + rows * 18) + 'px';
  }
  figure.append(box);
  caption.append(el('button', {
    type: 'button', class: 'small secondary png', 'aria-label': `Download the chart ${plan.title} as PNG`,
    onclick: () => saveCanvasPng(canvas, fileSafe(plan.fileName || plan.title) + '.png'),
  }, 'PNG'));
  if (plan.note) figure.append(el('p', { class: 'chart-note' }, plan.note));
  pending.set(canvas, plan);
  return figure;
}

// Name-value entries as one card; negative values cannot be pie slices, so they make a bar chart.
export function nameValueCard(title, list, kind = 'bar', extra = {}) {
  if (!isNameValueList(list)) return chartCard({ title, labels: [], datasets: [], ...extra });
  const values = list.map((e) => Number(e.value));
  const negative = values.some((v) => v < 0);
  if (kind === 'pie' && values.every((v) => v === 0)) {
    return chartCard({ title, labels: [], datasets: [], emptyText: `All ${list.map((e) => e.name).join(', ')}: 0.` });
  }
  return chartCard({
    title, kind: kind === 'pie' && negative ? 'bar' : kind,
    labels: list.map((e) => e.name),
    datasets: [{ label: title, data: values, backgroundColor: list.map((_, i) => (kind === 'pie' ? color(i) : color(0))) }],
    note: kind === 'pie' && negative ? 'A value below zero: shown as bars.' : extra.note,
    ...extra,
  });
}

function closedDetails(node) {
  for (let parent = node.parentElement; parent; parent = parent.parentElement) {
    if (parent.tagName === 'DETAILS' && !parent.open) return true;
  }
  return false;
}

// Draws every waiting chart under root that the user can see (not inside a closed <details>).
export function drawCharts(root) {
  for (const canvas of root.querySelectorAll('canvas')) {
    const plan = pending.get(canvas);
    if (!plan || closedDetails(canvas)) continue;
    pending.delete(canvas);
    drawn.add(new Chart(canvas, configFor(plan)));
  }
}

// Frees the charts of a part of the page that is about to be replaced.
export function releaseCharts(root) {
  for (const chart of [...drawn]) {
    if (root.contains(chart.canvas)) {
      chart.destroy();
      drawn.delete(chart);
    }
  }
}

// Charts inside <details> are drawn when it opens.
export function drawOnOpen(details) {
  details.addEventListener('toggle', () => { if (details.open) drawCharts(details); });
  return details;
}
