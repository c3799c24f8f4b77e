// Mining and analysing: which command runs for the chosen scope and period, with its arguments.
import { byId, el } from './dom.js';
import { runCommand } from './activity.js';
import { connectedUrl } from './connect.js';
import { groupId, projectId, projectInfos } from './finder.js';
import { timeBoxLabels, timeBoxShortLabels, timeRanges } from './timeBoxEditor.js';
import { expectResults } from './results.js';
import { workflowChoice } from './flow.js';

const MINING = {
  project: 'start_mining_project',
  group: 'start_mining_group',
  list: 'start_mining_individual_projects',
};

const ANALYSIS = {
  project: { whole: 'start_single_project_analysis', boxes: 'start_single_time_boxed_project_analysis' },
  group: { whole: 'start_group_analysis', boxes: 'start_time_boxed_group_analysis' },
  list: { whole: 'start_individual_projects_analysis', boxes: 'start_time_boxed_individual_projects_analysis' },
};

const FLOW = { project: 'start_flow_analysis', group: 'start_group_flow_analysis', list: 'start_individual_projects_flow_analysis' };

export const checked = (name) => document.querySelector(`input[name="${name}"]:checked`).value;

function failInPlace(box, message) {
  box.replaceChildren(el('strong', {}, message));
  box.hidden = false;
  return null;
}

// The first argument of a command of this scope, or null after saying what is missing.
export function target(scope, errorBox) {
  if (scope === 'project') {
    const id = projectId();
    return id === '' ? failInPlace(errorBox, 'Choose a project first: use one from the listing or type its id.') : id;
  }
  if (scope === 'group') {
    const id = groupId();
    return id === '' ? failInPlace(errorBox, 'Choose a group first: use one from the listing or type its id.') : id;
  }
  const list = projectInfos();
  return list.length ? list : failInPlace(errorBox, 'Add projects to the project list first.');
}

// What the user chose, in their words: the name the listing gave, else the id typed.
function targetWords(scope, first) {
  if (scope === 'list') return `${first.length} listed project(s)`;
  const name = byId(`${scope}-id-name`).textContent.trim().replace(/^\((.*)\)$/, '$1');
  return `${scope} ${name || first}`;
}

// The scope chosen under "Analyse", for the milestones of its projects; null after saying why not.
export function analysisScope(errorBox) {
  const scope = checked('analyse-scope');
  const first = target(scope, errorBox);
  return first === null ? null : { scope, first, what: targetWords(scope, first) };
}

// The full-mining choice last told to Quarvex; null until the first mine tells it.
let fullMiningSent = null;

async function mine() {
  const errorBox = byId('mine-error');
  const scope = checked('mine-scope');
  const first = target(scope, errorBox);
  if (first === null) return;
  const full = byId('mine-full').checked;
  if (full !== fullMiningSent) {
    const label = `Re-mine everything: ${full ? 'on' : 'off'}`;
    if (!await runCommand({ label, name: 'set_full_mining', args: [full], errorBox })) return;
    fullMiningSent = full;
  }
  await runCommand({ label: `Mine ${targetWords(scope, first)}`, name: MINING[scope], args: [first], errorBox });
  const mined = scope === 'project' ? [{ url: connectedUrl(), projectId: first }] : scope === 'list' ? first : [];
  document.dispatchEvent(new CustomEvent('quarvex-mined', { detail: mined }));
}

async function analyse() {
  const errorBox = byId('analyse-error');
  const scope = checked('analyse-scope');
  const period = checked('analyse-period');
  const first = target(scope, errorBox);
  if (first === null) return;
  const args = [first];
  let periodLabels = null;
  let periodShortLabels = null;
  if (period === 'boxes') {
    try {
      args.push(timeRanges());
      periodLabels = timeBoxLabels();
      periodShortLabels = timeBoxShortLabels();
    } catch (error) {
      failInPlace(errorBox, error.message);
      return;
    }
  }
  const name = ANALYSIS[scope][period];
  // The boxes and the project's id let a chart's bar open the issues behind it.
  expectResults({ command: name, periodLabels, periodShortLabels, times: period === 'boxes' ? args[1] : null, projectIds: scope === 'project' ? [first] : null });
  const what = targetWords(scope, first);
  const ok = await runCommand({ label: `Analyse ${what}${period === 'boxes' ? ` in ${args[1].length} time box(es)` : ''}`, name, args, errorBox });
  if (ok && scope === 'project') document.dispatchEvent(new CustomEvent('quarvex-analysed-project'));
}

// The scope and period of "Analyse", with the stages chosen for the flow.
async function analyseFlow() {
  const errorBox = byId('flow-error');
  const scope = checked('analyse-scope');
  const first = target(scope, errorBox);
  if (first === null) return;
  let workflow;
  let times = null;
  try {
    workflow = workflowChoice();
    if (checked('analyse-period') === 'boxes') times = timeRanges();
  } catch (error) {
    failInPlace(errorBox, error.message);
    return;
  }
  const what = targetWords(scope, first);
  await runCommand({ label: `How work flows in ${what}${times ? ` in ${times.length} time box(es)` : ''}`,
    name: FLOW[scope], args: [first, workflow, times], errorBox });
}

function folderPicker(kind) {
  byId(`choose-${kind}`).addEventListener('click', () =>
    runCommand({ label: `Choose the ${kind} folder`, name: `select_${kind}_path`, errorBox: byId('folders-error') }));
  byId(`clear-${kind}`).addEventListener('click', () =>
    runCommand({ label: `Stop using the ${kind} folder`, name: `clear_${kind}_path`, errorBox: byId('folders-error') }));
}

function showFolder(kind, path) {
  const shown = byId(`${kind}-path`);
  shown.textContent = path || 'none chosen';
  shown.classList.toggle('chosen', Boolean(path));
  byId(`clear-${kind}`).hidden = !path;
}

export const callbackRepoPath = (path) => showFolder('git', path);
export const callbackWikiPath = (path) => showFolder('wiki', path);

function showScopeHelp() {
  const single = checked('analyse-scope') === 'project';
  byId('folders').hidden = !single;
}

export function initWorkflows() {
  byId('mine').addEventListener('click', mine);
  byId('analyse').addEventListener('click', analyse);
  byId('flow-run').addEventListener('click', analyseFlow);
  folderPicker('git');
  folderPicker('wiki');
  document.querySelectorAll('input[name="analyse-scope"]').forEach((input) => input.addEventListener('change', showScopeHelp));
  showScopeHelp();
}
