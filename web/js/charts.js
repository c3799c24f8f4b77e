// Chart cards over the vendored Chart.js (global `Chart`): built as DOM first, drawn once they
// stand in the page (Chart.js measures its container), and drawn late inside closed <details>.
import { el } from './dom.js';
import { fileSafe, saveBlob } from './downloads.js';
import { LIGHT, figureContext, figureScale, figureText } from './figures.js';
import { readable } from './labels.js';
import { titleWithMeaning } from './meanings.js';

export const PALETTE = ['#2f6fb3', '#d9711c', '#2e8b57', '#c0392b', '#7d5cb8', '#a68321', '#1f9bab', '#c2559a',
  '#5d6d7e', '#6f9a2c', '#8c4a2f', '#3f51b5'];
export const color = (index) => PALETTE[index % PALETTE.length];

const pending = new WeakMap();
const drawn = new Map(); // chart -> its plan, to draw it again in the other colour scheme
const MOST_SLICES = 10;
// More series than this and Chart.js' own legend eats the plot: a list under the chart instead.
const MOST_LEGEND_ENTRIES = 3;
const DAY_MS = 86400000;

const cssColour = (name) => getComputedStyle(document.documentElement).getPropertyValue(name).trim();

// PNGs get the panel's colour (a figure's own, when it has one) instead of a transparent background.
const panelBackground = {
  id: 'quarvexBackground',
  beforeDraw(chart, args, options) {
    const { ctx, width, height } = chart;
    ctx.save();
    ctx.globalCompositeOperation = 'destination-over';
    ctx.fillStyle = options?.colour || cssColour('--panel') || '#ffffff';
    ctx.fillRect(0, 0, width, height);
    ctx.restore();
  },
};

function useSchemeColours() {
  Chart.defaults.color = cssColour('--ink') || '#1d232a';
  Chart.defaults.borderColor = cssColour('--line') || '#d5dbe0';
}

// Chart.js keeps the colours a chart was made with: a change of the system's scheme redraws all.
function redrawAll() {
  useSchemeColours();
  for (const [chart, plan] of [...drawn.entries()]) {
    const { canvas } = chart;
    chart.destroy();
    drawn.delete(chart);
    drawn.set(new Chart(canvas, configFor(plan)), plan);
  }
}

export function setupCharts() {
  Chart.defaults.animation = false;
  Chart.defaults.responsive = true;
  Chart.defaults.maintainAspectRatio = false;
  Chart.defaults.font.family = getComputedStyle(document.body).fontFamily;
  Chart.defaults.plugins.legend.labels.boxWidth = 12;
  useSchemeColours();
  Chart.register(panelBackground);
  matchMedia('(prefers-color-scheme: dark)').addEventListener('change', redrawAll);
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

// Per-day series entries ("YYYY-MM-DD" names) as points on a day axis: days without an entry
// stay empty instead of being squeezed out.
export function dailyData(list) {
  const day = (name) => {
    const ms = Date.parse(String(name).slice(0, 10) + 'T00:00:00Z');
    return Number.isNaN(ms) ? null : ms / DAY_MS;
  };
  const datasets = list.map((entry, index) => ({
    label: readable(entry.name),
    data: withGaps(entry.series.map((p) => ({ x: day(p.name), y: p.value })).filter((p) => p.x !== null).sort((a, b) => a.x - b.x)),
    backgroundColor: color(index),
    borderColor: color(index),
  }));
  const days = datasets.flatMap((d) => d.data.map((p) => p.x));
  return { labels: days.length ? [...new Set(days)] : [], datasets };
}

// A null point after each day whose next entry is days away breaks the line there.
function withGaps(points) {
  const result = [];
  points.forEach((point, i) => {
    result.push(point);
    const next = points[i + 1];
    if (next && next.x - point.x > 1) result.push({ x: point.x + 1, y: null });
  });
  return result;
}

export const dayText = (dayNumber) => new Date(dayNumber * DAY_MS).toISOString().slice(0, 10);

// Pie slices beyond the largest ten become one "others" slice.
export function largestSlices(names, values) {
  if (names.length <= MOST_SLICES) return { names, values };
  const order = names.map((_, i) => i).sort((a, b) => values[b] - values[a]);
  const kept = order.slice(0, MOST_SLICES - 1).sort((a, b) => a - b);
  const rest = order.slice(MOST_SLICES - 1);
  return {
    names: [...kept.map((i) => names[i]), `${rest.length} others`],
    values: [...kept.map((i) => values[i]), rest.reduce((sum, i) => sum + values[i], 0)],
    others: rest.map((i) => names[i]),
  };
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

// Tooltips name the raw key behind a readable label, so nothing is hidden by the wording.
function keyTooltip(plan) {
  const keys = plan.keys;
  return {
    callbacks: {
      ...(plan.kind === 'days' ? { title: (items) => (items.length ? dayText(items[0].parsed.x) : '') } : {}),
      // Short axis labels (a week, a month, a milestone) name their whole range here.
      ...(plan.fullLabels ? { title: (items) => (items.length ? plan.fullLabels[items[0].dataIndex] : '') } : {}),
      footer: (items) => {
        const key = keys && items.length ? keys[items[0].dataIndex] : null;
        return key && key !== plan.labels[items[0].dataIndex] ? `key: ${key}` : '';
      },
    },
  };
}

const axisTitle = (text) => (text ? { display: true, text } : undefined);

// A second value axis on the right, for the datasets whose yAxisID is its id.
function rightAxis(plan) {
  const axis = plan.rightAxis;
  if (!axis || !plan.datasets.some((d) => d.yAxisID === axis.id)) return {};
  return { [axis.id]: { position: 'right', beginAtZero: true, grid: { drawOnChartArea: false }, title: axisTitle(axis.title) } };
}

// A chart of people names every one of them: no label is skipped to make room (the box grows instead).
const namedTicks = (plan) => (plan.perPerson || plan.everyLabel ? { autoSkip: false } : undefined);

// A chart whose plan has onPick({index, key, series}) tells which bar (or segment) was clicked.
function pickHandlers(plan) {
  return {
    onClick: (event, elements) => {
      const hit = elements[0];
      if (!hit) return;
      const picked = { index: hit.index, key: plan.keys?.[hit.index] ?? plan.labels[hit.index], series: plan.datasets[hit.datasetIndex]?.label };
      // After Chart.js has done with the click: what is picked may redraw this very chart.
      setTimeout(() => plan.onPick(picked), 0);
    },
    onHover: (event, elements) => {
      if (event.native?.target) event.native.target.style.cursor = elements.length ? 'pointer' : 'default';
    },
  };
}

function configFor(plan) {
  const config = chartConfig(plan);
  if (plan.onPick) Object.assign(config.options, pickHandlers(plan));
  return config;
}

function chartConfig(plan) {
  const { kind, labels, datasets } = plan;
  const many = labels.length > 10;
  const legend = { display: !plan.htmlLegend && plan.legend !== false && (datasets.length > 1 || kind === 'pie') };
  const plugins = { legend, tooltip: plan.tooltip ?? keyTooltip(plan) };
  switch (kind) {
    case 'custom': // the plan builds its own configuration
      return plan.config({ plugins });
    case 'pie':
      return { type: 'doughnut', data: { labels, datasets: datasets.map((d) => ({ ...d, backgroundColor: labels.map((_, i) => color(i)) })) },
        options: { plugins: { ...plugins, legend: { position: 'bottom' } } } };
    case 'days': {
      const days = labels;
      const span = days.length ? Math.max(...days) - Math.min(...days) : 0;
      return { type: 'line', data: { datasets: datasets.map((d) => ({ ...d, fill: false, tension: 0, pointRadius: span > 90 ? 1 : 2, spanGaps: false })) },
        options: { plugins, scales: {
          x: { type: 'linear', offset: true, title: axisTitle('day'),
            ticks: { stepSize: Math.max(1, Math.ceil(span / 8)), precision: 0, maxRotation: 0, autoSkipPadding: 12, callback: (v) => (Number.isInteger(v) ? dayText(v) : '') } },
          y: { beginAtZero: true, title: axisTitle(plan.yTitle) } } } };
    }
    case 'line':
      return { type: 'line', data: { labels, datasets: datasets.map((d) => ({ ...d, fill: false, tension: 0.15, pointRadius: labels.length > 60 ? 0 : 2, spanGaps: true })) },
        options: { plugins, scales: { x: { title: axisTitle(plan.xTitle), ...(plan.fullLabels ? { ticks: { maxRotation: 0, autoSkipPadding: 8 } } : {}) },
          y: { beginAtZero: true, title: axisTitle(plan.yTitle) }, ...rightAxis(plan) } } };
    case 'stacked': {
      const horizontal = plan.horizontal ?? many;
      return { type: 'bar', data: { labels, datasets },
        options: { indexAxis: horizontal ? 'y' : 'x', plugins: { ...plugins, legend: { display: !plan.htmlLegend } },
          scales: { x: { stacked: true, beginAtZero: true, title: axisTitle(horizontal ? plan.yTitle : undefined), ...(horizontal ? {} : { ticks: namedTicks(plan) }) },
            y: { stacked: true, beginAtZero: true, title: axisTitle(horizontal ? undefined : plan.yTitle), ...(horizontal ? { ticks: namedTicks(plan) } : {}) } } } };
    }
    default: { // 'bar'
      const horizontal = plan.horizontal ?? many;
      // Counts of things have whole-number ticks.
      const ticks = plan.wholeNumbers ? { precision: 0 } : undefined;
      const named = namedTicks(plan);
      // Bars laid sideways have no right-hand value axis: every series on the one value axis.
      const shown = horizontal ? datasets.map(({ yAxisID, ...rest }) => rest) : datasets;
      return { type: 'bar', data: { labels, datasets: shown },
        options: { indexAxis: horizontal ? 'y' : 'x', plugins,
          scales: { x: { beginAtZero: true, title: axisTitle(horizontal ? plan.yTitle : plan.xTitle), ...(horizontal ? (ticks ? { ticks } : {}) : (named ? { ticks: named } : {})) },
            y: { beginAtZero: true, title: axisTitle(horizontal ? undefined : plan.yTitle), ...(horizontal ? (named ? { ticks: named } : {}) : (ticks ? { ticks } : {})) },
            ...(horizontal ? {} : rightAxis(plan)) } } };
    }
  }
}

// A data entry (a number or an {x, y} point) that shows something: neither missing nor 0.
const hasValue = (entry) => {
  const value = entry !== null && typeof entry === 'object' ? entry.y : entry;
  return value !== null && value !== undefined && Number.isFinite(Number(value)) && Number(value) !== 0;
};
export const NO_ACTIVITY = 'No activity in this period.';

// The legend of many series: a scrollable list under the chart, the canvas left to the plot.
function legendList(datasets) {
  return el('ul', { class: 'chart-legend', 'aria-label': 'Legend' }, datasets.map((d, i) =>
    el('li', {}, el('span', { class: 'swatch', style: `background: ${d.borderColor || d.backgroundColor || color(i)}` }), d.label)));
}

// Room for each person's row: their name and a bar per series.
const PERSON_ROW = 22;

function boxHeight(plan) {
  const rows = plan.labels.length;
  if (plan.perPerson && (plan.horizontal ?? rows > 10)) {
    const bars = plan.kind === 'stacked' ? 1 : plan.datasets.length;
    return Math.max(240, 70 + rows * Math.max(PERSON_ROW, 10 * bars + 6));
  }
  if ((plan.kind === 'stacked' || (plan.kind === 'bar' && plan.horizontal !== false)) && rows > 10) return Math.min(1600, 60 + rows * 18);
  if (plan.kind === 'pie' && rows > 5) return 240 + Math.ceil(rows / 2) * 18;
  return null;
}

// Room above the plot for the figure's title and its two lines, in shown pixels.
const FIGURE_HEADER = 64;

// The chart of `plan` drawn again off-screen as a figure (see figures.js): the shown size times
// the figure's scale, light colours, title and subtitle lines; Chart.js' own legend for several series.
export function figureCanvas(plan, shownWidth, shownHeight, context) {
  const scale = figureScale(shownWidth);
  const text = figureText(plan, context);
  const canvas = document.createElement('canvas');
  const holder = el('div', { class: 'figure-render', style: 'position: fixed; left: -100000px; top: 0;' }, canvas);
  document.body.append(holder);
  canvas.width = shownWidth;
  canvas.height = shownHeight + FIGURE_HEADER;
  const shown = { color: Chart.defaults.color, borderColor: Chart.defaults.borderColor };
  Object.assign(Chart.defaults, { color: LIGHT.ink, borderColor: LIGHT.line });
  try {
    const config = chartConfig({ ...plan, htmlLegend: false });
    const plugins = config.options.plugins || {};
    const legend = plan.datasets.length > 1 || plan.kind === 'pie' ? { ...plugins.legend, display: true } : { display: false };
    config.options = {
      ...config.options,
      responsive: false,
      devicePixelRatio: scale,
      plugins: {
        ...plugins,
        legend,
        tooltip: { enabled: false },
        quarvexBackground: { colour: LIGHT.panel },
        title: { display: true, text: text.title, color: LIGHT.ink, font: { size: 16, weight: 'bold' }, padding: { top: 8, bottom: 2 } },
        subtitle: { display: true, text: text.lines, color: LIGHT.ink, font: { size: 12 }, padding: { bottom: 8 } },
      },
    };
    const chart = new Chart(canvas, config);
    return { canvas, text, scale, done: () => { chart.destroy(); holder.remove(); } };
  } catch (error) {
    holder.remove();
    throw error;
  } finally {
    Object.assign(Chart.defaults, shown);
  }
}

function saveFigurePng(plan, shownCanvas, fileName) {
  const box = shownCanvas.getBoundingClientRect();
  const figure = figureCanvas(plan, Math.round(box.width) || 312, Math.round(box.height) || 240, figureContext(shownCanvas));
  figure.canvas.toBlob((blob) => {
    figure.done();
    if (blob) saveBlob(blob, fileName);
  }, 'image/png');
}

// A chart card: title, canvas (drawn later by drawCharts), PNG download; or a note when empty.
// plan: {title, kind: 'bar'|'pie'|'line'|'days'|'stacked'|'custom' (with config({plugins})), labels,
// datasets, keys, note, tall, xTitle, yTitle, tooltip, onPick, horizontal (default: with more than
// ten bars), perPerson (one bar per person, each named), everyLabel (no category label skipped),
// legend (false: none, the axes' titles tell the series apart), fullLabels (the labels' long forms, for
// the tooltip), rightAxis ({id, title}: an axis for the datasets with that yAxisID), wholeNumbers, unit or figureUnit (named on
// the downloaded figure)}.
// A chart whose every value is 0 says there was no activity.
export function chartCard(plan) {
  const missing = !plan.labels || plan.labels.length === 0 || plan.datasets.length === 0;
  const idle = !missing && !plan.datasets.some((d) => d.data.some(hasValue));
  const empty = missing || idle;
  const figure = el('figure', { class: 'chart' + (empty ? ' empty' : '') + (plan.tall ? ' tall' : ''), dataset: { chart: plan.title } });
  const caption = el('figcaption', {}, titleWithMeaning('span', 'chart-title', plan.title));
  figure.append(caption);
  if (empty) {
    figure.append(el('p', { class: 'empty-note' }, idle ? NO_ACTIVITY : plan.emptyText || 'Nothing to draw for this period.'));
    return figure;
  }
  const canvas = el('canvas', { role: 'img', 'aria-label': plan.title });
  const box = el('div', { class: 'chart-box' }, canvas);
  const height = boxHeight(plan);
  if (height) box.style.height = height + 'px';
  figure.append(box);
  const drawnPlan = { ...plan, htmlLegend: plan.kind !== 'pie' && plan.datasets.length > MOST_LEGEND_ENTRIES };
  if (drawnPlan.htmlLegend) figure.append(legendList(plan.datasets));
  caption.append(el('button', {
    type: 'button', class: 'small secondary png', 'aria-label': `Download the chart ${plan.title} as PNG`,
    onclick: () => saveFigurePng(plan, canvas, fileSafe(plan.fileName || plan.title) + '.png'),
  }, 'PNG'));
  if (plan.note) figure.append(el('p', { class: 'chart-note' }, plan.note));
  if (plan.onPick || plan.clickable) {
    figure.classList.add('pickable');
    figure.append(el('p', { class: 'chart-note' }, plan.pickNote || 'Click a bar to see the issues behind it.'));
  }
  pending.set(canvas, drawnPlan);
  return figure;
}

// Name-value entries as one card; negative values cannot be pie slices, so they make a bar chart.
// Pies hold the largest ten slices and one for the others.
export function nameValueCard(title, list, kind = 'bar', extra = {}) {
  if (!isNameValueList(list)) return chartCard({ title, labels: [], datasets: [], ...extra });
  const values = list.map((e) => Number(e.value));
  const negative = values.some((v) => v < 0);
  const pie = kind === 'pie' && !negative;
  const keys = list.map((e) => String(e.name));
  const slices = pie ? largestSlices(keys, values) : { names: keys, values };
  const others = slices.others ? `Others: ${slices.others.join(', ')}.` : null;
  return chartCard({
    title, kind: pie ? 'pie' : 'bar',
    labels: slices.names.map(readable),
    keys: slices.names,
    datasets: [{ label: extra.unit || title, data: slices.values, backgroundColor: slices.names.map((_, i) => (pie ? color(i) : color(0))) }],
    ...extra,
    note: [kind === 'pie' && negative ? 'A value below zero: shown as bars.' : null, extra.note, others].filter(Boolean).join(' ') || null,
    yTitle: extra.yTitle ?? extra.unit,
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
    drawn.set(new Chart(canvas, configFor(plan)), plan);
  }
}

// Frees the charts of a part of the page that is about to be replaced.
export function releaseCharts(root) {
  for (const chart of [...drawn.keys()]) {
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
