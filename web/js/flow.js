// How work flows: the stage choice for start_*_flow_analysis, and callbackFlow's charts for the
// chosen project and period.
import { byId, el, storedJson, storeJson } from './dom.js';
import { chartCard, drawCharts, releaseCharts } from './charts.js';
import { fileSafe, saveJson } from './downloads.js';
import { setFigureContext } from './figures.js';
import { flowPlans } from './flowCharts.js';
import { downloadTidy } from './exports.js';

const FAMILIES_KEY = 'quarvex-flow-families';

const ui = {
  workflow: byId('flow-workflow'),
  labels: byId('flow-labels'),
  labelsLabel: byId('flow-labels-label'),
  families: byId('flow-families'),
  body: byId('flow-body'),
  project: byId('flow-result-project'),
  period: byId('flow-result-period'),
  summary: byId('flow-summary'),
  charts: byId('flow-charts'),
};

let shown = null;

// What the stage choice sends: null, {family} or {labels}; an error that says what is missing.
export function workflowChoice() {
  const choice = ui.workflow.value;
  if (choice === '') return null;
  if (choice === 'labels') {
    const labels = ui.labels.value.split(',').map((l) => l.trim()).filter(Boolean);
    if (!labels.length) throw new Error('Type the stage labels in their order, separated by commas.');
    return { labels };
  }
  return { family: choice.replace(/^family:/, '') };
}

// The scoped label families found in the analysed projects, offered as stage choices.
function offerFamilies(families) {
  const known = [...new Set([...storedJson(FAMILIES_KEY, []), ...families])].sort();
  storeJson(FAMILIES_KEY, known);
  const chosen = ui.workflow.value;
  for (const option of [...ui.workflow.options]) if (option.value.startsWith('family:')) option.remove();
  const listed = ui.workflow.querySelector('option[value="labels"]');
  for (const family of known) ui.workflow.insertBefore(el('option', { value: `family:${family}` }, `the ${family}::* labels`), listed);
  ui.workflow.value = [...ui.workflow.options].some((o) => o.value === chosen) ? chosen : '';
  ui.families.textContent = known.length ? `Scoped label families found: ${known.join(', ')}.` : 'No scoped labels (family::name) found yet.';
  showLabelsInput();
}

function showLabelsInput() {
  ui.labelsLabel.hidden = ui.workflow.value !== 'labels';
}

const periodName = (p) => (p.from ? `${p.from} to ${p.to}` : 'the whole history');

function fillSelect(select, names) {
  select.replaceChildren(...names.map((name, i) => el('option', { value: String(i) }, name)));
  select.closest('label').hidden = names.length < 2;
}

function render() {
  releaseCharts(ui.charts);
  const project = shown.projects[Number(ui.project.value) || 0];
  const period = project?.periods[Number(ui.period.value) || 0];
  if (!project || !period) {
    ui.summary.textContent = 'No project in this result.';
    ui.charts.replaceChildren();
    return;
  }
  const stages = project.stages;
  ui.summary.textContent = `${project.project_name} (id ${project.project_id}), ${periodName(period)}: stages ${stages.join(' → ')}; ` +
    `as of ${period.as_of.slice(0, 16).replace('T', ' ')} UTC.`;
  setFigureContext(ui.charts, project.project_name, periodName(period));
  ui.charts.replaceChildren(...flowPlans(period, stages).map(chartCard));
  drawCharts(ui.charts);
}

export function callbackFlow(result) {
  shown = result;
  const projects = result.projects || [];
  offerFamilies(projects.flatMap((p) => p.families || []));
  fillSelect(ui.project, projects.map((p) => `${p.project_name} (${p.project_id})`));
  fillSelect(ui.period, (projects[0]?.periods || []).map(periodName));
  ui.body.hidden = false;
  render();
}

export function initFlow() {
  offerFamilies([]);
  ui.workflow.addEventListener('change', showLabelsInput);
  ui.project.addEventListener('change', () => {
    fillSelect(ui.period, shown.projects[Number(ui.project.value)].periods.map(periodName));
    render();
  });
  ui.period.addEventListener('change', render);
  byId('flow-download-json').addEventListener('click', () => {
    if (shown) saveJson(shown, fileSafe(`flow-${shown.scope}`) + '.json');
  });
  // The flow's rows are the last analysis' tidy table until another analysis runs.
  byId('flow-download-tidy').addEventListener('click', () => downloadTidy(fileSafe(`flow-${shown?.scope ?? 'result'}`), byId('flow-error')));
}
