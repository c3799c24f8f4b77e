// What survives a reload: the program is asked what it holds (server, branch analysis, folders),
// the chosen ids and the last results from what the page kept in Quarvex's folder, and the event
// logs on disk are listed so that a project can be analysed again without mining it anew.
import { byId, el, storedJson, storeJson } from './dom.js';
import { showConnection, showKeptConnection } from './connect.js';
import { log } from './activity.js';
import { restoreResults, showGitOrigin } from './results.js';
import { callbackRepoPath, callbackWikiPath } from './workflows.js';

const IDS_KEY = 'quarvex-chosen-ids';
const SERVERS_KEY = 'quarvex-mined-servers';
const STATE_KEY = 'quarvex-state';
const CHOSEN = ['project-id', 'group-id'];

export function callbackState(state) {
  if (!state || typeof state !== 'object') return;
  storeJson(STATE_KEY, state);
  showConnection(state);
  callbackRepoPath(state.gitFolder || '');
  callbackWikiPath(state.wikiFolder || '');
  showGitOrigin(state.gitFolderIsProjectClone ?? null);
}

function sizeText(bytes) {
  if (!(bytes >= 0)) return '—';
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1024 / 1024).toFixed(1)} MB`;
}

function useLog(entry) {
  const input = byId('project-id');
  input.value = entry.projectId;
  input.dispatchEvent(new Event('change'));
  byId('project-id-name').textContent = `(${entry.project})`;
  keepIds();
  document.querySelector('input[name="analyse-scope"][value="project"]')?.click();
  byId('analyse-panel').scrollIntoView?.({ block: 'start' });
}

export function callbackEventLogs(list) {
  const entries = Array.isArray(list) ? list : [];
  const table = byId('event-logs');
  byId('event-logs-empty').hidden = entries.length > 0;
  table.hidden = entries.length === 0;
  table.tBodies[0].replaceChildren(...entries.map((entry) => el('tr', {},
    el('th', { scope: 'row', title: entry.file }, entry.project),
    el('td', {}, String(entry.projectId)),
    el('td', { class: 'url' }, entry.server || (minedServers()[entry.projectId] || []).join(' or ') || 'not recorded'),
    el('td', {}, el('time', { datetime: entry.minedAt }, new Date(entry.minedAt).toLocaleString())),
    el('td', { class: 'number' }, sizeText(entry.bytes)),
    el('td', {}, el('button', {
      type: 'button', class: 'small secondary', 'aria-label': `Analyse project ${entry.project} (${entry.projectId}) again`,
      onclick: () => useLog(entry),
    }, 'Choose')))));
}

// Quiet calls: they only read, so they stay out of the activity strip.
async function ask(name, what) {
  try {
    await quarvex.call(name);
  } catch (error) {
    log('error', `Could not read ${what} (${name}): ${error.message}`);
  }
}

export const refreshEventLogs = () => ask('list_event_logs', 'the event logs on disk');

// The program's file names hold no server: the page remembers where it mined each project id
// (ids are unique per server only, so one id may have been mined on several).
const minedServers = () => storedJson(SERVERS_KEY, {});

function rememberMined(projects) {
  const servers = minedServers();
  for (const { url, projectId } of projects) {
    if (!url) continue;
    const known = Array.isArray(servers[projectId]) ? servers[projectId] : [];
    servers[projectId] = [...new Set([...known, url])];
  }
  storeJson(SERVERS_KEY, servers);
}

function keepIds() {
  storeJson(IDS_KEY, Object.fromEntries(CHOSEN.map((id) => [id, { value: byId(id).value, name: byId(`${id}-name`).textContent }])));
}

function restoreIds() {
  const saved = storedJson(IDS_KEY, {});
  for (const id of CHOSEN) {
    if (!saved[id]) continue;
    byId(id).value = saved[id].value || '';
    byId(`${id}-name`).textContent = saved[id].name || '';
  }
  for (const id of CHOSEN) {
    byId(id).addEventListener('input', keepIds);
    byId(id).addEventListener('change', keepIds);
  }
  // The listing's "Use" buttons fill the fields without an input event.
  document.addEventListener('click', (event) => {
    if (event.target.closest?.('#listing button')) setTimeout(keepIds, 0);
  });
}

// get_state waits behind a running command: until it answers, the last state shows, marked.
function showKeptState() {
  const kept = storedJson(STATE_KEY, null);
  if (!kept || typeof kept !== 'object') return;
  showKeptConnection(kept);
  callbackRepoPath(kept.gitFolder || '');
  callbackWikiPath(kept.wikiFolder || '');
}

// A connection made here changes the state as get_state would tell it.
function keepConnection(server) {
  const kept = storedJson(STATE_KEY, {});
  storeJson(STATE_KEY, { ...kept, server: server || kept.server || '', connected: Boolean(server), branchAnalysis: byId('analysis-type').value });
}

export async function initState() {
  showKeptState();
  document.addEventListener('quarvex-connected', (event) => keepConnection(event.detail));
  restoreIds();
  // The program compares the git folder with the project during the analysis; the state tells.
  document.addEventListener('quarvex-analysed-project', () => ask('get_state', "the program's state"));
  document.addEventListener('quarvex-mined', (event) => {
    rememberMined(event.detail || []);
    refreshEventLogs();
  });
  const asked = ask('get_state', "the program's state");
  await restoreResults();
  await asked;
  await refreshEventLogs();
}
