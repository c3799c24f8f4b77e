// A course at a glance: start_course_analysis for the scope of "5 · Analyse", the practice checks'
// settings, and callbackCourse's table, one row per team and box: sortable, a colour scale per
// column, and every cell opening the items behind it.
import { byId, el } from './dom.js';
import { runCommand } from './activity.js';
import { fileSafe, saveBlob, toCsv } from './downloads.js';
import { timeRanges } from './timeBoxEditor.js';
import { checked, target } from './workflows.js';

const ui = {
  times: byId('course-times'),
  checks: byId('course-checks'),
  ignored: byId('course-ignored'),
  error: byId('course-error'),
  body: byId('course-body'),
  summary: byId('course-summary'),
  table: byId('course-table'),
  detail: byId('course-detail'),
};

const CHECK_LABELS = {
  closed_without_assignee: 'closed without an assignee',
  closed_without_milestone: 'closed without a milestone',
  closed_without_estimate: 'closed without an estimate',
  closed_after_due: "closed after its milestone's due date",
  milestone_without_due_date: 'milestone without a due date',
  last_day_commits: "more than PERCENT % of a box's commits in its last 24 hours",
  merged_without_comment: 'merge request merged without a comment',
  open_without_activity: 'open longer than DAYS days without activity',
};
const THRESHOLDS = ['percent', 'days'];

// Hues: more is better (green), more is worse (red), neither (blue).
const GOOD = 140;
const BAD = 4;
const PLAIN = 211;

const figure = (key) => (row) => row.figures?.[key]?.value ?? null;
const balanceOf = (key, member) => (row) => row.balance?.[key]?.[member] ?? null;
const BALANCES = [['commits', 'commits'], ['insertions', 'insertions'], ['issues_closed', 'issues closed'],
  ['comments', 'comments'], ['assignments', 'assignments']];

function columns(settings) {
  const figures = [
    { key: 'members_active', label: 'Active', get: figure('members_active'), hue: GOOD, detail: (r) => peopleList(r.figures.members_active.people) },
    { key: 'issues_opened', label: 'Opened', get: figure('issues_opened'), hue: PLAIN, detail: (r) => itemList(r.figures.issues_opened.items) },
    { key: 'issues_closed', label: 'Closed', get: figure('issues_closed'), hue: GOOD, detail: (r) => itemList(r.figures.issues_closed.items) },
    { key: 'closed_on_time', label: 'On time', get: figure('closed_on_time'), hue: GOOD, percent: true, detail: onTimeList },
    { key: 'commits', label: 'Commits', get: figure('commits'), hue: GOOD, detail: (r) => itemList(r.figures.commits.items) },
    { key: 'merge_requests_merged', label: 'MRs merged', get: figure('merge_requests_merged'), hue: GOOD, detail: (r) => reason(r.figures.merge_requests_merged) },
    { key: 'comments', label: 'Comments', get: figure('comments'), hue: GOOD, detail: (r) => itemList(r.figures.comments.items) },
  ];
  const balances = BALANCES.flatMap(([key, name]) => [
    { key: `gini_${key}`, label: `Gini ${name}`, get: balanceOf(key, 'gini'), hue: BAD, fixed: 2, detail: (r) => balanceList(r.balance[key]) },
    { key: `top_${key}`, label: `Top share ${name}`, get: balanceOf(key, 'top_share'), hue: BAD, percent: true, detail: (r) => balanceList(r.balance[key]) },
  ]);
  const checks = Object.keys(settings.checks).map((name) => ({
    key: `check_${name}`, label: `⚑ ${checkLabel(name, settings.checks[name])}`, get: (r) => r.checks?.[name]?.count ?? null, hue: BAD,
    detail: (r) => hitList(r.checks[name]),
  }));
  return [...figures, ...balances, ...checks];
}

const checkLabel = (name, check) => (CHECK_LABELS[name] || name).replace('PERCENT', check.percent).replace('DAYS', check.days);

// ---- What a cell opens ----

function link(text, href) {
  return href ? el('a', { href, target: '_blank', rel: 'noopener' }, text) : el('span', {}, text);
}

function itemText(item) {
  if (item.iid !== undefined) return `#${item.iid} ${item.title}${item.author ? ` (${item.author}, ${item.at.slice(0, 16).replace('T', ' ')})` : ''}`;
  if (item.id !== undefined) return `${item.id.slice(0, 8)} ${item.title} (${item.author}, ${item.at.slice(0, 16).replace('T', ' ')})`;
  return item.title;
}

function itemList(items, extra = () => '') {
  if (!items.length) return [el('p', { class: 'hint' }, 'Nothing behind this cell.')];
  return [el('ul', { class: 'course-items' }, ...items.map((item) => el('li', {}, link(itemText(item), item.web_url), extra(item))))];
}

const peopleList = (people) => (people.length ? [el('ul', {}, ...people.map((p) => el('li', {}, p)))] : [el('p', { class: 'hint' }, 'Nobody.')]);
const reason = (value) => [el('p', {}, value.reason || `${value.value} merged (stored count of the whole history)`)];
const onTimeList = (row) => {
  const value = row.figures.closed_on_time;
  return [el('p', {}, `${value.on_time} of ${value.of} closed issues with a dated milestone were closed by its due date.`),
    ...itemList(value.items, (item) => ` — due ${item.due_date}, ${item.on_time ? 'on time' : 'late'}`)];
};

function balanceList(balance) {
  if (balance.reason) return [el('p', {}, `No figure: ${balance.reason}.`)];
  const counts = Object.entries(balance.counts).sort((a, b) => b[1] - a[1]);
  return [
    el('p', {}, `Gini ${balance.gini ?? '—'}, top share ${balance.top_share === null ? '—' : pct(balance.top_share)} (${balance.top.join(', ') || 'nobody'}), ` +
      `total ${balance.total}; with nothing: ${balance.without.join(', ') || 'nobody'}.`),
    el('ul', {}, ...counts.map(([name, n]) => el('li', {}, `${name}: ${n}`))),
  ];
}

function hitList(check) {
  if (check.status) return [el('p', {}, `Not checked: ${check.status} (merge requests are stored as counts only).`)];
  if (!check.on) return [el('p', {}, 'This check is switched off.')];
  return itemList(check.hits, (hit) => ` — ${hit.detail}`);
}

// ---- The table ----

let shown = null;
let sort = { key: null, descending: true };

const pct = (share) => `${Math.round(share * 100)} %`;

function cellText(column, value) {
  if (value === null) return '—';
  if (column.percent) return pct(value);
  return column.fixed ? value.toFixed(column.fixed) : String(value);
}

// Background from white at the column's least to the hue at its most.
function scale(column, value, range) {
  if (value === null || range.max === range.min) return '';
  const share = (value - range.min) / (range.max - range.min);
  const light = Math.round(97 - share * 45);
  return `background-color: hsl(${column.hue}, 60%, ${light}%); color: ${light < 62 ? '#fff' : '#1d232a'}`;
}

function ranges(cols, rows) {
  return cols.map((column) => {
    const values = rows.map(column.get).filter((v) => v !== null);
    return { min: Math.min(...values), max: Math.max(...values) };
  });
}

// Only the rows in view (and a margin) are in the document: a class of 200 teams over 12 sprints
// has 2400 rows, which would take seconds to lay out on every sort.
const ROW_HEIGHT = 28;
const MARGIN_ROWS = 10;

function rowElement(index) {
  const row = shown.rows[index];
  const tr = el('tr', { 'data-row': String(index) }, el('th', { scope: 'row' }, row.project_name), el('td', {}, row.box));
  for (const [c, column] of shown.columns.entries()) {
    const value = row.missing ? null : column.get(row);
    const td = el('td', { 'data-col': String(c), 'data-value': value === null ? '' : String(value) }, row.missing ? 'no such milestone' : cellText(column, value));
    const style = scale(column, value, shown.spans[c]);
    if (style) td.setAttribute('style', style);
    tr.append(td);
  }
  return tr;
}

const spacer = (rows) => el('tr', { class: 'spacer', 'aria-hidden': 'true', style: `height: ${rows * ROW_HEIGHT}px` });

function renderWindow() {
  const tbody = ui.table.querySelector('tbody');
  if (!tbody) return;
  const head = ui.table.querySelector('thead').getBoundingClientRect().height;
  const first = Math.max(0, Math.floor((ui.table.scrollTop - head) / ROW_HEIGHT) - MARGIN_ROWS);
  const last = Math.min(shown.order.length, first + Math.ceil(ui.table.clientHeight / ROW_HEIGHT) + 2 * MARGIN_ROWS);
  tbody.replaceChildren(spacer(first), ...shown.order.slice(first, last).map(rowElement), spacer(shown.order.length - last));
}

function renderTable() {
  shown.spans = ranges(shown.columns, shown.rows);
  shown.order = shown.rows.map((_, index) => index);
  const head = el('tr', {},
    el('th', { 'data-sort': 'team', scope: 'col' }, 'Team'), el('th', { 'data-sort': 'box', scope: 'col' }, 'Box'),
    ...shown.columns.map((c) => el('th', { 'data-sort': c.key, scope: 'col', title: c.label }, c.label)));
  ui.table.replaceChildren(el('table', { class: 'heat course' }, el('thead', {}, head), el('tbody', {})));
  ui.table.scrollTop = 0;
  renderWindow();
  markSorted();
}

function markSorted() {
  for (const th of ui.table.querySelectorAll('th[data-sort]')) {
    th.setAttribute('aria-sort', th.dataset.sort === sort.key ? (sort.descending ? 'descending' : 'ascending') : 'none');
  }
}

function sortBy(key) {
  sort = { key, descending: sort.key === key ? !sort.descending : true };
  const column = shown.columns.find((c) => c.key === key);
  const valueOf = (row) => (key === 'team' ? row.project_name : key === 'box' ? row.box : row.missing ? null : column.get(row));
  const order = shown.rows.map((row, index) => ({ index, value: valueOf(row) }));
  const sign = sort.descending ? -1 : 1;
  order.sort((a, b) => {
    if (a.value === null || b.value === null) return (a.value === null) - (b.value === null) || a.index - b.index;
    const by = typeof a.value === 'string' ? a.value.localeCompare(b.value) : a.value - b.value;
    return sign * by || a.index - b.index;
  });
  shown.order = order.map((o) => o.index);
  renderWindow();
  markSorted();
}

function openCell(td) {
  const row = shown.rows[Number(td.closest('tr').dataset.row)];
  const column = shown.columns[Number(td.dataset.col)];
  if (!row || !column || row.missing) return;
  const where = row.from ? `${row.box} (${row.from} to ${row.to})` : row.box;
  ui.detail.replaceChildren(el('h3', {}, `${row.project_name} · ${where} · ${column.label}`), ...column.detail(row));
  ui.detail.hidden = false;
}

// ---- Settings ----

let settingsShown = false;

function renderSettings(settings) {
  ui.checks.replaceChildren(...Object.entries(settings.checks).map(([name, check]) => {
    const parts = CHECK_LABELS[name].split(/(PERCENT|DAYS)/);
    const label = el('label', { class: 'inline course-check' }, el('input', { type: 'checkbox', 'data-check': name, ...(check.on ? { checked: '' } : {}) }));
    for (const part of parts) {
      const threshold = THRESHOLDS.find((t) => t.toUpperCase() === part);
      label.append(threshold ? el('input', { type: 'number', min: '0', 'data-threshold': threshold, 'data-check': name, value: String(check[threshold]), size: '4' }) : part);
    }
    return label;
  }));
  ui.ignored.value = settings.ignore.people.join(', ');
  settingsShown = true;
}

// null until the stored settings were shown: then Quarvex uses its file.
function settingsChoice() {
  if (!settingsShown) return null;
  const checks = {};
  for (const box of ui.checks.querySelectorAll('input[type="checkbox"]')) checks[box.dataset.check] = { on: box.checked };
  for (const input of ui.checks.querySelectorAll('input[data-threshold]')) {
    const value = Number(input.value);
    if (!Number.isInteger(value) || value < 0) throw new Error(`Type a whole number for "${checkLabel(input.dataset.check, { percent: '…', days: '…' })}".`);
    checks[input.dataset.check][input.dataset.threshold] = value;
  }
  const people = ui.ignored.value.split(',').map((p) => p.trim()).filter(Boolean);
  return { checks, ignore: { people } };
}

// ---- Exports ----

function plainRows() {
  const cols = shown.columns;
  return [['Team', 'Project id', 'Box', 'From', 'To', ...cols.map((c) => c.label)],
    ...shown.rows.map((row) => [row.project_name, row.project_id, row.box, row.from, row.to,
      ...cols.map((c) => (row.missing ? '' : c.get(row)))])];
}

function tidyRows() {
  const rows = [['project_id', 'project_name', 'box', 'from', 'to', 'figure', 'value']];
  for (const row of shown.rows) {
    if (row.missing) continue;
    for (const c of shown.columns) rows.push([row.project_id, row.project_name, row.box, row.from, row.to, c.key, c.get(row)]);
  }
  return rows;
}

const saveCsv = (rows, name) => saveBlob(new Blob([toCsv(rows)], { type: 'text/csv' }), fileSafe(`course-${shown.scope}-${name}`) + '.csv');

// ---- Running ----

function scopeArgument(scope, first) {
  if (scope === 'project') return { project: first };
  if (scope === 'group') return { group: first };
  return { projects: first };
}

async function analyseCourse() {
  ui.error.hidden = true;
  const scope = checked('analyse-scope');
  const first = target(scope, ui.error);
  if (first === null) return;
  let times = null;
  let settings;
  try {
    if (ui.times.value === 'milestones') times = 'milestones';
    if (ui.times.value === 'boxes') times = timeRanges();
    settings = settingsChoice();
  } catch (error) {
    ui.error.replaceChildren(el('strong', {}, error.message));
    ui.error.hidden = false;
    return;
  }
  const what = scope === 'list' ? `${first.length} listed project(s)` : `${scope} ${first}`;
  await runCommand({ label: `The course table of ${what}`, name: 'start_course_analysis', args: [scopeArgument(scope, first), times, settings], errorBox: ui.error });
}

export function callbackCourse(result) {
  renderSettings(result.settings);
  shown = { ...result, columns: columns(result.settings) };
  sort = { key: null, descending: true };
  const teams = result.teams.length;
  ui.summary.textContent = `${teams} team(s), ${result.boxes.length} box(es): ${result.boxes.map((b) => b.name).join(', ')}. ` +
    'Click a column to sort, a cell for the items behind it.';
  ui.detail.hidden = true;
  ui.body.hidden = false;
  renderTable();
}

export function initCourse() {
  byId('course-run').addEventListener('click', analyseCourse);
  ui.table.addEventListener('click', (event) => {
    const th = event.target.closest('th[data-sort]');
    if (th) sortBy(th.dataset.sort);
    const td = event.target.closest('td[data-col]');
    if (td) openCell(td);
  });
  let pending = false;
  ui.table.addEventListener('scroll', () => {
    if (pending || !shown) return;
    pending = true;
    requestAnimationFrame(() => { pending = false; renderWindow(); });
  });
  byId('course-csv-plain').addEventListener('click', () => shown && saveCsv(plainRows(), 'table'));
  byId('course-csv-tidy').addEventListener('click', () => shown && saveCsv(tidyRows(), 'tidy'));
}
