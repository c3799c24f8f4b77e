// The view in the page's address, the "Copy link to this view" button, and study files: a link
// opens the same view on the results and issue table the page kept; a study sets up the same
// analysis (server, scope, time boxes, settings) to run it again.
import { byId } from './dom.js';
import { log } from './activity.js';
import { connectedUrl } from './connect.js';
import { saveBlob } from './downloads.js';
import { explorerView, showExplorerView } from './explorer.js';
import { listedProjects, useProjectList } from './finder.js';
import { resultsPlace, showResultsPlace } from './results.js';
import { parseStudy, STUDY_SUFFIX, studyText } from './study.js';
import { timeBoxes, useTimeBoxes, zone } from './timeBoxEditor.js';
import { viewOfFragment, viewToFragment } from './viewFragment.js';

const checked = (name) => document.querySelector(`input[name="${name}"]:checked`)?.value;

function check(name, value) {
  const input = document.querySelector(`input[name="${name}"][value="${value}"]`);
  if (input && !input.checked) {
    input.checked = true;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }
}

function currentView() {
  const place = resultsPlace();
  const issues = explorerView();
  return {
    scope: checked('analyse-scope'),
    analysis: checked('analyse-period'),
    ...(place || {}),
    ...(issues ? { issues: issues.project, filters: issues.filters } : {}),
  };
}

// The address of this view: never the ticket of the first load, only the page and its fragment.
const viewAddress = () => `${window.location.origin}${window.location.pathname}${viewToFragment(currentView())}`;

function writeAddress() {
  const fragment = viewToFragment(currentView());
  if (window.location.hash !== fragment) history.replaceState(history.state, '', `${window.location.pathname}${fragment}`);
}

async function showView(view) {
  if (!view) return;
  if (view.scope) check('analyse-scope', view.scope);
  if (view.analysis) check('analyse-period', view.analysis);
  showResultsPlace(view);
  if (view.issues) await showExplorerView({ project: view.issues, filters: view.filters || {} });
}

function showStudyNote(text, isError = false) {
  const note = byId(isError ? 'study-error' : 'study-note');
  byId(isError ? 'study-note' : 'study-error').hidden = true;
  note.textContent = text;
  note.hidden = !text;
}

function idField(id) {
  return { value: byId(id).value.trim(), name: byId(`${id}-name`).textContent.trim().replace(/^\((.*)\)$/, '$1') };
}

function studyOfPage() {
  const scope = checked('analyse-scope');
  const project = idField('project-id');
  const group = idField('group-id');
  return {
    server: connectedUrl() || byId('server-url').value.trim(),
    scope: scope === 'project' ? { kind: 'project', projectId: project.value, name: project.name }
      : scope === 'group' ? { kind: 'group', groupId: group.value, name: group.name }
        : { kind: 'list', projects: listedProjects() },
    boxes: timeBoxes(),
    settings: { period: checked('analyse-period'), zone: zone(), branchAnalysis: byId('analysis-type').value, pseudonyms: byId('pseudonyms').checked },
  };
}

function saveStudy() {
  try {
    const text = studyText(studyOfPage());
    const scope = checked('analyse-scope');
    saveBlob(new Blob([text], { type: 'application/json' }), `quarvex-${scope}${STUDY_SUFFIX}`);
    showStudyNote('');
  } catch (error) {
    showStudyNote(`Cannot save this study: ${error.message}.`, true);
  }
}

function useId(id, value, name) {
  byId(id).value = value;
  byId(`${id}-name`).textContent = name ? `(${name})` : '';
  byId(id).dispatchEvent(new Event('change'));
}

// Every part of the page the study sets; the analysis itself waits for the user's "Analyse".
function useStudy(study) {
  const { scope, settings } = study;
  if (scope.kind === 'project') useId('project-id', scope.projectId, scope.name);
  if (scope.kind === 'group') useId('group-id', scope.groupId, scope.name);
  if (scope.kind === 'list') useProjectList(scope.projects);
  check('analyse-scope', scope.kind);
  check('mine-scope', scope.kind);
  useTimeBoxes(study.boxes, settings.zone);
  check('analyse-period', settings.period);
  byId('analysis-type').value = settings.branchAnalysis;
  byId('analysis-type').dispatchEvent(new Event('change'));
  const pseudonyms = byId('pseudonyms');
  if (pseudonyms.checked !== settings.pseudonyms) pseudonyms.click();
  byId('server-url').value = study.server;
  const elsewhere = study.server !== connectedUrl();
  showStudyNote(`Study opened${elsewhere ? `: connect to ${study.server} in step 1, then` : ':'} press Analyse to run it again.`);
  writeAddress();
}

async function openStudy(file) {
  try {
    useStudy(parseStudy(await file.text()));
  } catch (error) {
    showStudyNote(`Cannot open ${file.name}: ${error.message}.`, true);
  }
}

// After the page has restored what it kept: the address's view first, then the address follows.
export async function initViewAddress() {
  await showView(viewOfFragment(window.location.hash));
  // At once, after the control's own handler: a reload right after a change finds it in the address.
  document.addEventListener('quarvex-view', writeAddress);
  document.addEventListener('change', writeAddress);
  window.addEventListener('hashchange', () => showView(viewOfFragment(window.location.hash)));
  writeAddress();
  byId('copy-view-link').addEventListener('click', async () => {
    const address = viewAddress();
    try {
      await navigator.clipboard.writeText(address);
      log('info', `Link to this view copied: ${address}`);
    } catch (error) {
      log('error', `Could not copy the link (${error.message}); it is ${address}`);
    }
  });
  byId('save-study').addEventListener('click', saveStudy);
  const input = byId('open-study');
  input.addEventListener('change', () => {
    if (input.files[0]) openStudy(input.files[0]);
    input.value = '';
  });
}
