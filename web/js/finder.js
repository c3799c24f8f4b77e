// Finding projects and groups: the listing or the server's search answer as a sortable table, the
// chosen project and group ids, and the collected list of projects (url + projectId) for the list
// commands.
import { byId, el, show, storedJson, storeJson } from './dom.js';
import { isBusy, log, onBusyChange, runCommand } from './activity.js';
import { serverUrl } from './connect.js';

const LIST_KEY = 'quarvex-project-list';

const ui = {
  title: byId('listing-title'),
  search: byId('listing-search'),
  searchKind: byId('listing-search-kind'),
  mine: byId('listing-mine'),
  mineLabel: byId('listing-mine-label'),
  table: byId('listing'),
  errorBox: byId('find-error'),
  projectId: byId('project-id'),
  groupId: byId('group-id'),
  listTable: byId('project-list'),
  listUrl: byId('list-add-url'),
  listId: byId('list-add-id'),
  listEmpty: byId('project-list-empty'),
};

const COLUMNS = [
  { key: 'name', label: 'Name', value: (item) => item.name },
  { key: 'id', label: 'Id', value: (item) => item.id, numeric: true },
  { key: 'path', label: 'Path', value: (item) => item.path_with_namespace || item.full_path || item.path },
  { key: 'activity', label: 'Last activity', value: (item) => (item.last_activity_at || '').slice(0, 10) },
];

const listing = { kind: 'Projects', url: '', items: [], found: null, sort: { key: 'name', down: false } };

// The search as the user types: after a pause, one call at a time; only the answer to the newest
// text is drawn, and a text typed while a call runs is sent when it has ended.
const SEARCH_PAUSE_MS = 300;
const search = { timer: null, inFlight: false, latest: null, pending: false };
let collected = storedJson(LIST_KEY, []);

// A GitLab id as the commands take it: a number when it is one, else the text as typed.
export function idValue(text) {
  const trimmed = String(text).trim();
  return /^\d+$/.test(trimmed) ? Number(trimmed) : trimmed;
}

export const projectId = () => idValue(ui.projectId.value);
export const groupId = () => idValue(ui.groupId.value);
export const projectInfos = () => collected.map(({ url, projectId: id }) => ({ url, projectId: id }));
export const listedProjects = () => collected.map(({ url, projectId: id, name }) => ({ url, projectId: id, name: name || '' }));

// The project list of an opened study, in place of the one there was.
export function useProjectList(projects) {
  collected = projects.map(({ url, projectId: id, name }) => ({ url, projectId: id, name }));
  storeJson(LIST_KEY, collected);
  renderList();
}

function compare(a, b, column) {
  const x = column.value(a);
  const y = column.value(b);
  if (column.numeric) return Number(x) - Number(y);
  return String(x ?? '').localeCompare(String(y ?? ''), undefined, { sensitivity: 'base', numeric: true });
}

function rowActions(item) {
  const actions = el('td', { class: 'row-actions' });
  if (listing.kind === 'Projects') {
    actions.append(
      el('button', { type: 'button', class: 'small', onclick: () => useProject(item) , 'aria-label': `Use project ${item.name}` }, 'Use'),
      el('button', { type: 'button', class: 'small secondary', onclick: () => addToList(listing.url, item.id, item.name), 'aria-label': `Add project ${item.name} to the list` }, 'Add to list'),
    );
  } else {
    actions.append(el('button', { type: 'button', class: 'small', onclick: () => useGroup(item), 'aria-label': `Use group ${item.name}` }, 'Use'));
  }
  return actions;
}

const count = (n) => n.toLocaleString('en');

// "Projects (12)", or what a search found, in words.
function listingTitle(shown) {
  const { kind, found } = listing;
  if (!found) return `${kind} (${shown})`;
  const what = kind.toLowerCase();
  if (!found.search) return shown === 0 ? `You are a member of no ${what} on this server.` : `Your ${what} (${shown})`;
  const own = found.scope.startsWith('mine');
  const quoted = `“${found.search}”`;
  if (shown === 0) return own ? `None of your ${what} match ${quoted}.` : `No ${what} match ${quoted}.`;
  const heading = `${own ? `Your ${what}` : kind} matching ${quoted}`;
  if (!found.more) return `${heading} (${shown})`;
  const total = typeof found.total === 'number' ? count(found.total) : `more than ${count(shown)}`;
  return `${heading}: the first ${count(shown)} of ${total}; type more to narrow the search`;
}

function renderListing() {
  const { table } = ui;
  const column = COLUMNS.find((c) => c.key === listing.sort.key);
  const items = [...listing.items].sort((a, b) => (listing.sort.down ? -1 : 1) * compare(a, b, column));

  const head = el('tr', {}, COLUMNS.map((c) => {
    const sorted = c.key === listing.sort.key;
    return el('th', { scope: 'col', 'aria-sort': sorted ? (listing.sort.down ? 'descending' : 'ascending') : 'none' },
      el('button', { type: 'button', class: 'sort', onclick: () => sortBy(c.key) },
        c.label, sorted ? (listing.sort.down ? ' ▼' : ' ▲') : ''));
  }), el('th', { scope: 'col' }, el('span', { class: 'visually-hidden' }, 'Actions')));
  table.tHead.replaceChildren(head);
  table.tBodies[0].replaceChildren(...items.map((item) =>
    el('tr', {}, COLUMNS.map((c) => el('td', {}, show(c.value(item) ?? ''))), rowActions(item))));
  table.hidden = items.length === 0 && listing.found !== null;
  ui.title.textContent = listingTitle(items.length);
}

function sortBy(key) {
  listing.sort = { key, down: listing.sort.key === key ? !listing.sort.down : false };
  renderListing();
}

function useProject(item) {
  ui.projectId.value = item.id;
  ui.projectId.dispatchEvent(new Event('change'));
  byId('project-id-name').textContent = item.name ? `(${item.name})` : '';
}

function useGroup(item) {
  ui.groupId.value = item.id;
  byId('group-id-name').textContent = item.name ? `(${item.name})` : '';
}

function addToList(rawUrl, id, name = '') {
  const url = rawUrl && !rawUrl.endsWith('/') ? rawUrl + '/' : rawUrl;
  const value = idValue(id);
  if (!url || value === '') return;
  if (!collected.some((entry) => entry.url === url && String(entry.projectId) === String(value))) {
    collected.push({ url, projectId: value, name });
    storeJson(LIST_KEY, collected);
  }
  renderList();
}

function renderList() {
  ui.listEmpty.hidden = collected.length > 0;
  ui.listTable.hidden = collected.length === 0;
  ui.listTable.tBodies[0].replaceChildren(...collected.map((entry, index) => el('tr', {},
    el('td', {}, entry.url), el('td', {}, show(entry.projectId)), el('td', {}, entry.name || ''),
    el('td', {}, el('button', {
      type: 'button', class: 'small secondary', 'aria-label': `Remove project ${entry.projectId} of ${entry.url}`,
      onclick: () => { collected.splice(index, 1); storeJson(LIST_KEY, collected); renderList(); },
    }, 'Remove')))));
}

function searchScope() {
  const groups = ui.searchKind.value === 'groups';
  if (ui.mine.checked) return groups ? 'mine-groups' : 'mine';
  return groups ? 'all-groups' : 'all';
}

const sameSearch = (about, query) => query !== null && about.search === query.text && about.scope === query.scope;

async function sendSearch() {
  if (!search.pending || search.inFlight || isBusy()) return;  // sent when the running call ends
  const query = search.latest;
  search.pending = false;
  search.inFlight = true;
  try {
    await quarvex.call('search_projects', query.url, query.text, query.scope);
  } catch (error) {
    const message = error.message || String(error);
    log('error', `Search for “${query.text}” failed: ${message}`);
    if (query === search.latest) {
      ui.title.textContent = `The search for “${query.text}” failed.`;
      ui.errorBox.replaceChildren(el('strong', {}, 'The search failed: '), message);
      ui.errorBox.hidden = false;
    }
  } finally {
    search.inFlight = false;
    sendSearch();
  }
}

function scheduleSearch() {
  const url = serverUrl();
  if (!url) return;
  clearTimeout(search.timer);
  search.latest = { url, text: ui.search.value.trim(), scope: searchScope() };
  search.pending = true;
  ui.errorBox.hidden = true;
  const what = search.latest.scope.endsWith('groups') ? 'groups' : 'projects';
  ui.title.textContent = search.latest.text ? `Searching for “${search.latest.text}”…` : `Listing your own ${what}…`;
  search.timer = setTimeout(sendSearch, SEARCH_PAUSE_MS);
}

function searchKindChanged() {
  ui.mineLabel.textContent = ui.searchKind.value === 'groups' ? 'my groups only' : 'my projects only';
  if (ui.search.value.trim()) scheduleSearch();
}

// Projects and groups arrive here, as GitLab sent them; a search adds what it looked for.
export function callbackProjects(items, about = null) {
  if (about) {
    if (!sameSearch(about, search.latest)) return;  // an older text's answer: the newer one follows
    listing.kind = about.scope.endsWith('groups') ? 'Groups' : 'Projects';
    listing.url = search.latest.url;
  }
  listing.found = about;
  ui.table.hidden = false;
  ui.search.disabled = false;
  if (!Array.isArray(items)) {
    listing.items = [];
    renderListing();
    ui.title.textContent = `${listing.kind}: the server answered with an error`;
    ui.errorBox.replaceChildren(el('strong', {}, 'The server answered: '), el('code', {}, JSON.stringify(items)));
    ui.errorBox.hidden = false;
    return;
  }
  listing.items = items;
  renderListing();
}

async function list(kind, command) {
  const url = serverUrl();
  // The button's listing replaces any search: an answer still on its way is dropped.
  clearTimeout(search.timer);
  search.pending = false;
  search.latest = null;
  listing.kind = kind;
  listing.url = url;
  await runCommand({ label: `List ${kind.toLowerCase()} of ${url}`, name: command, args: [url], errorBox: ui.errorBox });
}

export function initFinder() {
  byId('list-projects').addEventListener('click', () => list('Projects', 'find_project_names_for_gitlab_url'));
  byId('list-groups').addEventListener('click', () => list('Groups', 'find_group_names_for_gitlab_url'));
  ui.search.addEventListener('input', scheduleSearch);
  ui.mine.addEventListener('change', scheduleSearch);
  ui.searchKind.addEventListener('change', searchKindChanged);
  onBusyChange((busy) => { if (!busy) sendSearch(); });
  ui.projectId.addEventListener('input', () => { byId('project-id-name').textContent = ''; });
  ui.groupId.addEventListener('input', () => { byId('group-id-name').textContent = ''; });
  byId('list-add').addEventListener('click', () => {
    addToList(ui.listUrl.value.trim() || serverUrl(), ui.listId.value);
    ui.listId.value = '';
  });
  byId('list-add-current').addEventListener('click', () => addToList(serverUrl(), ui.projectId.value));
  byId('list-clear').addEventListener('click', () => { collected = []; storeJson(LIST_KEY, collected); renderList(); });
  document.addEventListener('quarvex-connected', (event) => {
    if (event.detail && !ui.listUrl.value) ui.listUrl.value = event.detail;
    if (event.detail) ui.search.disabled = false;
  });
  renderList();
}
