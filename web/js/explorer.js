// The issue explorer: a mined project's issues (get_issue_table) as a filtered table with links to
// the server, a chart of its labels to filter by, and the distributions of the durations behind
// the medians and means. Result charts open it filtered to the issues behind a bar.
import { byId, el, show } from './dom.js';
import { runCommand } from './activity.js';
import { chartCard, color, drawCharts, releaseCharts } from './charts.js';
import { fileSafe, saveTableCsv } from './downloads.js';
import { setFigureContext } from './figures.js';
import { projectId } from './finder.js';
import { counted, readable } from './labels.js';
import { loadSaved, save } from './store.js';
import { NONE, UNKNOWN, choices, countsOf, emptyFilters, filterRows, histogram, isWebAddress, issueTypeOf, matchingEvents, weeklyThroughput } from './issueFigures.js';

const SAVED_KEY = 'last-issue-table';
// More rows than this are left out of the table (the charts count them all).
const MOST_ROWS = 1000;
const SELECTS = ['label', 'milestone', 'assignee', 'author', 'participant', 'state', 'type'];
const CHOICE_KEYS = { label: 'labels', milestone: 'milestone', assignee: 'assignee', author: 'author', participant: 'participants', state: 'state', type: 'issue_type' };
const TYPE_WORDS = { issue: 'issue', incident: 'incident', task: 'task', test_case: 'test case' };
const typeWord = (type) => TYPE_WORDS[type] ?? type;
const NONE_WORDS = { milestone: 'no milestone', assignee: 'nobody' };
const COLUMNS = ['iid', 'title', 'state', 'author', 'assignee', 'labels', 'milestone', 'created_at', 'closed_at', 'hours_to_close', 'hours_to_first_assignment', 'notes_count'];

const ui = {
  section: byId('explorer'),
  load: byId('explorer-load'),
  error: byId('explorer-error'),
  body: byId('explorer-body'),
  project: byId('explorer-project'),
  count: byId('explorer-count'),
  charts: byId('explorer-charts'),
  table: byId('explorer-table'),
  from: byId('filter-from'),
  to: byId('filter-to'),
  dateBy: byId('filter-date-by'),
  clear: byId('filter-clear'),
  download: byId('explorer-csv'),
  select: Object.fromEntries(SELECTS.map((name) => [name, byId(`filter-${name}`)])),
};

const state = { table: null, filters: emptyFilters(), waiting: null, savedAt: null };
let restored = Promise.resolve();

const rowsOf = (table) => (table && Array.isArray(table.rows) ? table.rows : []);

// The words a select shows for one of its values.
function choiceWord(name, value) {
  if (name === 'state') return readable(value);
  if (name === 'type') return typeWord(value);
  return value;
}

function fillSelect(name) {
  const rows = rowsOf(state.table);
  const { values, none } = choices(name === 'type' ? rows.map((row) => ({ issue_type: issueTypeOf(row) })) : rows, CHOICE_KEYS[name]);
  const current = state.filters[name];
  const options = [el('option', { value: '' }, 'any')];
  if (none && NONE_WORDS[name]) options.push(el('option', { value: NONE }, NONE_WORDS[name]));
  for (const value of values) {
    if (value === '') options.push(el('option', { value: UNKNOWN }, 'a milestone the log does not name'));
    else options.push(el('option', { value }, choiceWord(name, value)));
  }
  // A drill-down may ask for a value the table lacks: it stays, so the empty result is honest.
  if (current && current !== NONE && current !== UNKNOWN && !values.includes(current)) options.push(el('option', { value: current }, current));
  ui.select[name].replaceChildren(...options);
  ui.select[name].value = current;
}

function showFilters() {
  SELECTS.forEach(fillSelect);
  ui.from.value = state.filters.from;
  ui.to.value = state.filters.to;
  ui.dateBy.value = state.filters.dateBy;
}

const dayText = (time) => (typeof time === 'string' ? time.slice(0, 10) : null);
const hoursText = (hours) => (typeof hours === 'number' ? String(Math.round(hours * 10) / 10) : '—');

// Beside the title: the type when the issue is not a plain one, and whether it is confidential
// (the user may see it; whoever they show the page to may not).
function titleBadges(row) {
  const badges = [];
  const type = issueTypeOf(row);
  if (type !== 'issue') badges.push(el('span', { class: 'badge type' }, typeWord(type)));
  if (row.confidential === true) badges.push(el('span', { class: 'badge confidential', title: 'Only project members with access to confidential issues see it' }, 'confidential'));
  return badges;
}

// Titles are the server's text, whatever they hold: only ever inserted as text. The CSV keeps the
// title alone.
function titleCell(row) {
  const title = typeof row.title === 'string' ? row.title : show(row.title);
  const text = isWebAddress(row.web_url) ? el('a', { href: row.web_url, target: '_blank', rel: 'noopener noreferrer' }, title) : title;
  return el('td', { dataset: { value: title } }, text, ...titleBadges(row));
}

function issueRow(row) {
  const cells = {
    iid: el('th', { scope: 'row' }, `#${show(row.iid)}`),
    title: titleCell(row),
    state: el('td', {}, readable(row.state)),
    author: el('td', {}, show(row.author)),
    assignee: el('td', {}, show(row.assignee)),
    // Scoped labels may break after their "::"; the CSV keeps them whole.
    labels: el('td', { dataset: { value: Array.isArray(row.labels) ? row.labels.join(', ') : '' } },
      Array.isArray(row.labels) ? row.labels.join(', ').replaceAll('::', '::\u200b') : ''),
    milestone: el('td', {}, row.milestone === '' ? 'unknown' : show(row.milestone)),
    created_at: el('td', { class: 'date' }, show(dayText(row.created_at))),
    closed_at: el('td', { class: 'date' }, show(dayText(row.closed_at))),
    hours_to_close: el('td', { class: 'number' }, hoursText(row.hours_to_close)),
    hours_to_first_assignment: el('td', { class: 'number' }, hoursText(row.hours_to_first_assignment)),
    notes_count: el('td', { class: 'number' }, show(row.notes_count)),
  };
  return el('tr', { dataset: { iid: show(row.iid) } }, COLUMNS.map((key) => cells[key]));
}

function issueTable(rows) {
  const sorted = [...rows].sort((a, b) => Number(a.iid) - Number(b.iid));
  return el('table', { id: 'issue-table', class: 'data' },
    el('thead', {}, el('tr', {}, COLUMNS.map((key) => el('th', { scope: 'col' }, readable(key))))),
    el('tbody', {}, sorted.slice(0, MOST_ROWS).map(issueRow)));
}

// The events a bar counted, one row each, in time order.
function eventTable(events) {
  const sorted = [...events].sort((a, b) => String(a.event.at).localeCompare(String(b.event.at)));
  return el('table', { id: 'event-table', class: 'data' },
    el('caption', {}, 'The events counted'),
    el('thead', {}, el('tr', {}, ['When (UTC)', 'Event', 'Person', 'Issue'].map((h) => el('th', { scope: 'col' }, h)))),
    el('tbody', {}, sorted.slice(0, MOST_ROWS).map(({ row, event }) => el('tr', { dataset: { iid: show(row.iid) } },
      el('td', { class: 'date' }, show(typeof event.at === 'string' ? event.at.slice(0, 16).replace('T', ' ') : event.at)),
      el('td', {}, event.action), el('td', {}, show(event.person)),
      el('td', {}, `#${show(row.iid)} `, typeof row.title === 'string' ? row.title : show(row.title))))));
}

const rounded = (value) => String(Math.round(value * 10) / 10);
const durationCount = (hours) => hours.filter((h) => typeof h === 'number').length;

function histogramCard(title, hours, fileName) {
  const bins = histogram(hours);
  if (!bins) return chartCard({ title, labels: [], datasets: [], emptyText: 'No such durations among these issues.' });
  return chartCard({
    title, kind: 'bar', fileName, yTitle: 'issues', wholeNumbers: true,
    labels: bins.labels.map((label) => `${label} ${bins.unit}`),
    datasets: [{ label: 'issues', data: bins.counts, backgroundColor: color(0) }],
    note: `${counted(durationCount(hours), 'issue')}: median ${rounded(bins.median)}, mean ${rounded(bins.mean)} ${bins.unit}. Each bin holds its lower bound.`,
  });
}

// The listed issues' openings and closings, so that the chart never counts an issue the list lacks.
function throughputCard(rows) {
  const { weeks, opened, closed, cut } = weeklyThroughput(rows, state.filters);
  return chartCard({
    title: 'Issues opened and closed per week', kind: 'bar', horizontal: false, wholeNumbers: true,
    fileName: 'issues_per_week', xTitle: 'week from Monday (UTC)', yTitle: 'issues',
    labels: weeks,
    datasets: [{ label: 'opened', data: opened, borderColor: color(0), backgroundColor: color(0) },
      { label: 'closed', data: closed, borderColor: color(1), backgroundColor: color(1) }],
    tall: true,
    emptyText: 'No issue opened or closed in this period.',
    note: ['Openings and closings of the listed issues, each on its own day.', cut ? 'Only the first ten years are drawn.' : null].filter(Boolean).join(' '),
  });
}

function labelCard(rows) {
  const counts = countsOf(rows, 'labels');
  return chartCard({
    title: 'Issues per label', kind: 'bar', fileName: 'issues_per_label', yTitle: 'issues', horizontal: true, wholeNumbers: true,
    labels: counts.map((c) => c.name),
    datasets: [{ label: 'issues', data: counts.map((c) => c.value), backgroundColor: color(2) }],
    emptyText: 'No labels on these issues.',
    onPick: ({ key }) => showIssues({ ...state.filters, label: key }),
    pickNote: 'Click a bar to see only the issues with that label.',
  });
}

const FILTER_WORDS = { label: 'label', milestone: 'milestone', assignee: 'assignee', author: 'author', participant: 'participant', state: 'state', type: 'type' };

// What an event filter counts, in words: "closing events", "comments".
const EVENT_WORDS = { closed: ['closing event', 'closing events'], 'commented on': ['comment', 'comments'], opened: ['opening', 'openings'], reopened: ['reopening', 'reopenings'] };
const eventWords = (action, count) => counted(count, ...(EVENT_WORDS[action] || [`${action} event`, `${action} events`]));

function filterSummary() {
  const f = state.filters;
  const parts = f.event ? [`${EVENT_WORDS[f.event.action]?.[1] || f.event.action} by "${f.event.person}"`] : [];
  parts.push(...SELECTS.filter((name) => f[name]).map((name) => `${FILTER_WORDS[name]} ${f[name] === NONE ? 'none' : f[name] === UNKNOWN ? 'unnamed' : name === 'state' || name === 'type' ? choiceWord(name, f[name]) : `"${f[name]}"`}`));
  if (f.from || f.to) parts.push(`${f.event ? 'on days' : readable(f.dateBy).toLowerCase()} ${f.from || '…'} to ${f.to || '…'}`);
  return parts.length ? ` (${parts.join(', ')})` : '';
}

function render() {
  const all = rowsOf(state.table);
  const rows = filterRows(all, state.filters);
  ui.body.hidden = false;
  ui.project.textContent = `${state.table.project_name} (id ${state.table.project_id})`
    + (state.savedAt ? `, kept from ${new Date(state.savedAt).toLocaleString()}` : '');
  showFilters();
  const events = state.filters.event ? rows.flatMap((row) => matchingEvents(row, state.filters).map((event) => ({ row, event }))) : null;
  const shownCount = events ? `${eventWords(state.filters.event.action, events.length)} in ${rows.length} of ${all.length} issues` : `${rows.length} of ${all.length} issues`;
  ui.count.textContent = `${shownCount}${filterSummary()}` + (rows.length > MOST_ROWS ? `; the table shows the first ${MOST_ROWS}` : '');
  releaseCharts(ui.charts);
  setFigureContext(ui.charts, state.table.project_name, `issues${filterSummary()}`);
  ui.charts.replaceChildren(
    histogramCard('Time to close', rows.map((r) => r.hours_to_close), 'time_to_close'),
    histogramCard('Time to first assignment', rows.map((r) => r.hours_to_first_assignment), 'time_to_first_assignment'),
    labelCard(rows),
    throughputCard(rows),
  );
  drawCharts(ui.charts);
  ui.table.replaceChildren(...(events && events.length ? [eventTable(events)] : []),
    rows.length ? issueTable(rows) : el('p', { class: 'empty-note' }, 'No issue matches these filters.'));
  document.dispatchEvent(new Event('quarvex-view'));
}

function showIssues(filters) {
  state.filters = { ...emptyFilters(), ...filters };
  render();
}

export function callbackIssueTable(table) {
  state.table = table && typeof table === 'object' ? table : { rows: [] };
  const waiting = state.waiting;
  state.waiting = null;
  state.filters = waiting && String(waiting.projectId) === String(state.table.project_id) ? { ...emptyFilters(), ...waiting.filters } : emptyFilters();
  state.savedAt = null;
  render();
  save(SAVED_KEY, { table: state.table, savedAt: new Date().toISOString() });
}

// A reload shows the last table again, until another is loaded.
async function restoreTable() {
  const saved = await loadSaved(SAVED_KEY);
  if (!saved || !saved.table || state.table) return;
  state.table = saved.table;
  state.savedAt = saved.savedAt;
  render();
}

async function load(id, filters = null) {
  state.waiting = filters ? { projectId: id, filters } : null;
  const ok = await runCommand({ label: `Load the issues of project ${id}`, name: 'get_issue_table', args: [id], errorBox: ui.error });
  if (!ok) state.waiting = null;
  return ok;
}

function fail(message) {
  ui.error.replaceChildren(el('strong', {}, message));
  ui.error.hidden = false;
}

// Opens the explorer on the issues behind a figure of the results: the loaded table when it is
// the project's, else the project's table loaded first (when its id is known).
export async function showIssuesBehind({ projectName, projectId: id = null, filters }) {
  ui.error.hidden = true;
  const table = state.table;
  const loaded = table && (id !== null ? String(table.project_id) === String(id) : table.project_name === projectName);
  if (loaded) showIssues(filters);
  else if (id !== null) await load(id, filters);
  else fail(`Load the issues of ${projectName} first: choose the project and press "Show the chosen project's issues".`);
  ui.section.scrollIntoView?.({ block: 'start' });
}

// The shown table's project and filters, for the page's address; null while none is shown.
export const explorerView = () => (state.table?.project_id ? { project: String(state.table.project_id), filters: { ...state.filters } } : null);

// Filters from the address: on the kept table when it is the project's, else on its table loaded.
export async function showExplorerView({ project, filters }) {
  await restored;
  if (state.table && String(state.table.project_id) === String(project)) showIssues(filters);
  else await load(project, filters);
}

function readFilters() {
  for (const name of SELECTS) state.filters[name] = ui.select[name].value;
  state.filters.from = ui.from.value;
  state.filters.to = ui.to.value;
  state.filters.dateBy = ui.dateBy.value;
  render();
}

export function initExplorer() {
  ui.load.addEventListener('click', () => {
    const id = projectId();
    if (id === '') fail('Choose a project first: use one from the listing or type its id.');
    else load(id);
  });
  for (const input of [...Object.values(ui.select), ui.from, ui.to, ui.dateBy]) input.addEventListener('change', readFilters);
  ui.clear.addEventListener('click', () => showIssues({}));
  ui.download.addEventListener('click', () => {
    const table = byId('issue-table');
    if (table && state.table) saveTableCsv(table, fileSafe(`${state.table.project_name}_issues`) + '.csv');
  });
  restored = restoreTable();
}
