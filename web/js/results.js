// The results of the analysis commands: kept as they arrived, drawn for the chosen project and
// period, compared across projects and periods, and downloadable.
import { byId, el, storedJson, storeJson } from './dom.js';
import { drawCharts, releaseCharts } from './charts.js';
import { comparisonTable, comparisonView, durationsOf, figureOptions, hasActivity } from './comparison.js';
import { fileSafe, saveJson } from './downloads.js';
import { showIssuesBehind } from './explorer.js';
import { setFigureContext } from './figures.js';
import { projectCharts, projectSummary, projectTables } from './projectView.js';
import { repositoryView } from './repository.js';
import { meaningsSection } from './meanings.js';
import { loadSaved, save } from './store.js';

const SAVED_KEY = 'last-results';
const PLACE_KEY = 'quarvex-results-place';

const ui = {
  section: byId('results'),
  empty: byId('results-empty'),
  body: byId('results-body'),
  summary: byId('results-summary'),
  origin: byId('results-origin'),
  period: byId('result-period'),
  project: byId('result-project'),
  figure: byId('result-figure'),
  figureLabel: byId('result-figure-label'),
  comparison: byId('comparison'),
  details: byId('details'),
  repository: byId('repository-results'),
};

const state = {
  kind: null,
  periods: [],
  projects: [],
  raw: [],
  visual: [],
  repo: {},
  period: 0,
  project: 0,
  figure: '',
  request: null,
  shownRequest: null,
  received: null,
  restoring: false,
  gitIsClone: null, // false: the git folder's remotes name none of the project's repositories
};

export function showGitOrigin(isClone) {
  if (state.gitIsClone === isClone) return;
  state.gitIsClone = isClone;
  if (state.kind === 'project') renderRepository();
}

// The last results, so that a reload shows them again: the payloads when they arrive, where the
// user is in them at once (a small write that survives the page's unload).
function keep() {
  if (state.restoring || !state.received) return;
  save(SAVED_KEY, { request: state.shownRequest, received: state.received, savedAt: new Date().toISOString() });
  keepPlace();
}

function keepPlace() {
  if (!state.restoring) storeJson(PLACE_KEY, { period: state.period, project: state.project, figure: state.figure });
  document.dispatchEvent(new Event('quarvex-view'));
}

const within = (index, list) => (Number.isInteger(index) && index >= 0 && index < list.length ? index : null);

export async function restoreResults() {
  const saved = await loadSaved(SAVED_KEY);
  if (!saved || !saved.received || state.received) return false;
  state.restoring = true;
  try {
    state.request = saved.request;
    for (const [name, args] of Object.entries(saved.received)) CALLBACKS[name]?.(...args);
    const place = storedJson(PLACE_KEY, {});
    state.period = within(place.period, state.periods) ?? state.period;
    state.project = within(place.project, state.projects) ?? state.project;
    if (place.figure) state.figure = place.figure;
    state.savedAt = saved.savedAt;
    if (state.periods.length) renderAll();
  } finally {
    state.restoring = false;
  }
  return true;
}

// The analysis page tells what it asked for, so that results can name their periods.
export function expectResults(request) {
  state.request = request;
}

// Single-project commands answer with callbackProjectAnalysis, the others with callbackGroupAnalysis.
const requestKind = (request) => (request && /^start_single_/.test(request.command) ? 'project' : 'group');

function matchingRequest(kind) {
  return state.request && requestKind(state.request) === kind ? state.request : null;
}

function periodLabels(count, request) {
  if (request && request.periodLabels && request.periodLabels.length === count) return request.periodLabels;
  if (count === 1 && (!request || !request.periodLabels)) return ['Whole history'];
  return Array.from({ length: count }, (_, i) => `Period ${i + 1}`);
}

function projectLabels(rows) {
  const first = rows.find((row) => row.length) || [];
  const seen = new Map();
  return first.map((raw, index) => {
    const name = raw?._general_project_info?._project_name || raw?._used_features?._project_name || `Project ${index + 1}`;
    const times = (seen.get(name) || 0) + 1;
    seen.set(name, times);
    return times > 1 ? `${name} (${times})` : name;
  });
}

function fill(select, labels, selected) {
  select.replaceChildren(...labels.map((label, index) => el('option', { value: index, selected: index === selected }, label)));
  select.disabled = labels.length < 2;
}

function prefix() {
  return fileSafe(`${state.projects[state.project] || 'project'}_${state.periods[state.period] || ''}`);
}

function replace(container, nodes) {
  releaseCharts(container);
  container.replaceChildren(...nodes);
  drawCharts(container);
}

function renderComparison() {
  const many = state.projects.length > 1;
  const over = state.periods.length > 1;
  ui.comparison.hidden = !many && !over;
  ui.figure.hidden = !many;
  ui.figureLabel.hidden = !many;
  if (ui.comparison.hidden) {
    replace(ui.comparison, []);
    return;
  }
  setFigureContext(ui.comparison, many ? `${state.projects.length} projects` : state.projects[0],
    over ? `${state.periods[0]} to ${state.periods[state.periods.length - 1]}` : state.periods[state.period]);
  const view = { periods: state.periods, shortPeriods: state.shortPeriods, projects: state.projects, visual: state.visual, period: state.period, figure: state.figure, durations: state.durations };
  const title = many ? `Comparison of ${state.projects.length} projects${over ? ` over ${state.periods.length} periods` : ''}` : `${state.projects[0]} over ${state.periods.length} periods`;
  replace(ui.comparison, [
    el('h3', {}, title),
    el('div', { class: 'charts' }, comparisonView(view)),
    comparisonTable(view),
  ]);
}

// The shown period as the explorer's filter: a time box's days by the issues' last change, as the
// analysis cut them; nothing for the whole history.
function periodFilter() {
  const box = state.shownRequest?.times?.[state.period];
  if (!box || typeof box.fromVal !== 'string' || typeof box.toVal !== 'string') return {};
  return { from: box.fromVal.slice(0, 10), to: box.toVal.slice(0, 10), dateBy: 'updated_at' };
}

// A click on a per-user bar: the shown project's issues behind it, in the shown period.
function drillDown(filters) {
  const raw = state.raw[state.period]?.[state.project];
  const projectName = raw?._general_project_info?._project_name || state.projects[state.project];
  const id = state.shownRequest?.projectIds?.[state.project] ?? null;
  showIssuesBehind({ projectName, projectId: id, filters: { ...periodFilter(), ...filters } });
}

function renderDetails() {
  const raw = state.raw[state.period]?.[state.project];
  const visual = state.visual[state.period]?.[state.project];
  const name = state.projects[state.project];
  setFigureContext(ui.details, name, state.periods[state.period]);
  replace(ui.details, [
    el('h3', {}, `${name} — ${state.periods[state.period]}`),
    el('p', { class: 'hint' }, projectSummary(raw)),
    el('div', { class: 'charts', id: 'project-charts' }, projectCharts(visual, prefix(), drillDown, state.durations)),
    el('h4', {}, 'Raw statistics'),
    el('div', { class: 'tables' }, projectTables(raw, prefix())),
  ]);
}

function renderRepository() {
  const show = state.kind === 'project';
  ui.repository.hidden = !show;
  setFigureContext(ui.repository, state.projects[state.project], state.periods[state.period]);
  replace(ui.repository, show ? [el('h3', {}, 'Local repositories'), ...repositoryView(state.repo, state.period, prefix(), { gitIsClone: state.gitIsClone })] : []);
}

// What each analysis command did, as the summary names it.
const REQUEST_WORDS = {
  start_single_project_analysis: 'single-project analysis of the whole history',
  start_single_time_boxed_project_analysis: 'single-project analysis per time box',
  start_group_analysis: 'group analysis of the whole history',
  start_time_boxed_group_analysis: 'group analysis per time box',
  start_individual_projects_analysis: 'project-list analysis of the whole history',
  start_time_boxed_individual_projects_analysis: 'project-list analysis per time box',
};

function renderAll() {
  ui.empty.hidden = true;
  ui.body.hidden = false;
  const kind = state.kind === 'project' ? 'Single project' : `${state.projects.length} project(s)`;
  ui.summary.textContent = `${kind}, ${state.periods.length === 1 ? state.periods[0].toLowerCase() : state.periods.length + ' periods'}`;
  const words = state.shownRequest ? REQUEST_WORDS[state.shownRequest.command] || 'analysis' : 'analysis';
  ui.origin.textContent = `From a ${words}` + (state.savedAt ? `, kept from ${new Date(state.savedAt).toLocaleString()}.` : '.');
  fill(ui.period, state.periods, state.period);
  fill(ui.project, state.projects, state.project);
  ui.figure.replaceChildren(...figureOptions(state.visual.flat(), state.figure, state.durations));
  state.figure = ui.figure.value;
  renderComparison();
  renderDetails();
  renderRepository();
}

function reset(kind, raw, visual) {
  state.kind = kind;
  state.savedAt = null;
  state.raw = raw;
  state.visual = visual;
  state.shownRequest = matchingRequest(kind);
  state.periods = periodLabels(raw.length, state.shownRequest);
  const short = state.shownRequest?.periodShortLabels;
  state.shortPeriods = Array.isArray(short) && short.length === state.periods.length ? short : state.periods;
  state.durations = durationsOf(visual.flat());
  state.projects = projectLabels(raw);
  state.period = firstActivePeriod(visual);
  state.project = 0;
  state.repo = {};
}

// Results open on the first period in which anything happened.
function firstActivePeriod(visual) {
  const index = visual.findIndex((row) => asList(row).some(hasActivity));
  return index < 0 ? 0 : index;
}

function showEmpty(message) {
  releaseCharts(ui.body);
  ui.body.hidden = true;
  ui.empty.hidden = false;
  ui.empty.textContent = message;
}

const asList = (value) => (Array.isArray(value) ? value : []);

export function callbackProjectAnalysis(raw, visual, gitReports, wikiReports, wikiPageCounts) {
  state.received = { callbackProjectAnalysis: [raw, visual, gitReports, wikiReports, wikiPageCounts] };
  const rows = asList(raw).map((r) => [r]);
  if (!rows.length) {
    showEmpty('The analysis sent no periods (no time boxes were given).');
    return;
  }
  reset('project', rows, asList(visual).map((v) => [v]));
  state.repo = { gitReports: asList(gitReports), wikiReports: asList(wikiReports), wikiPageCounts: asList(wikiPageCounts) };
  renderAll();
  if (!state.restoring) ui.section.scrollIntoView?.({ block: 'start' });
  keep();
}

export function callbackVisualizationData(gitStatistics, wikiStatistics, gitUsers, gitGroups, wikiUsers, wikiGroups) {
  if (state.received) state.received.callbackVisualizationData = [gitStatistics, wikiStatistics, gitUsers, gitGroups, wikiUsers, wikiGroups];
  Object.assign(state.repo, {
    gitStatistics: asList(gitStatistics), wikiStatistics: asList(wikiStatistics), gitUsers: asList(gitUsers),
    gitGroups: asList(gitGroups), wikiUsers: asList(wikiUsers), wikiGroups: asList(wikiGroups),
  });
  if (state.kind === 'project') renderRepository();
  keep();
}

export function callbackGroupAnalysis(raw, visual) {
  state.received = { callbackGroupAnalysis: [raw, visual] };
  const rows = asList(raw).map(asList);
  if (!rows.length || !rows.some((row) => row.length)) {
    showEmpty(rows.length ? 'The group has no projects.' : 'The analysis sent no periods (no time boxes were given).');
    return;
  }
  reset('group', rows, asList(visual).map(asList));
  renderAll();
  if (!state.restoring) ui.section.scrollIntoView?.({ block: 'start' });
  keep();
}

// The start of the shown results' file names.
export const shownResultsName = () => fileSafe(`quarvex_${state.projects[0] || 'results'}_${state.kind || 'analysis'}`);

const CALLBACKS = { callbackProjectAnalysis, callbackVisualizationData, callbackGroupAnalysis };

// Where the user is in the shown results, for the page's address; null while none are shown.
export function resultsPlace() {
  if (!state.periods.length) return null;
  return { period: state.period, project: state.project, figure: state.projects.length > 1 ? state.figure : '' };
}

// A place from the address, in the results kept: indexes beyond them are left as they are.
export function showResultsPlace({ period, project, figure }) {
  if (!state.periods.length) return;
  state.period = within(period, state.periods) ?? state.period;
  state.project = within(project, state.projects) ?? state.project;
  if (figure) state.figure = figure;
  renderAll();
  keepPlace();
}

export function initResults() {
  ui.repository.after(meaningsSection());
  ui.period.addEventListener('change', () => {
    state.period = Number(ui.period.value);
    if (state.projects.length > 1) renderComparison();
    renderDetails();
    renderRepository();
    keepPlace();
  });
  ui.project.addEventListener('change', () => {
    state.project = Number(ui.project.value);
    renderDetails();
    keepPlace();
  });
  ui.figure.addEventListener('change', () => {
    state.figure = ui.figure.value;
    renderComparison();
    keepPlace();
  });
  byId('download-json').addEventListener('click', () => {
    if (!state.received) return;
    saveJson({ request: state.shownRequest, periods: state.periods, projects: state.projects, callbacks: state.received },
      shownResultsName() + '.json');
  });
}
