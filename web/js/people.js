// The People view: one row per person (get_people), and the review of the proposed links
// (get_identities) with accept, reject, split and bot, each sent as decide_identity.
import { byId, el, show } from './dom.js';
import { runCommand } from './activity.js';
import { saveBlob } from './downloads.js';
import { projectId } from './finder.js';

const ui = {
  load: byId('people-load'),
  mailmap: byId('people-mailmap'),
  importFile: byId('people-import'),
  error: byId('people-error'),
  body: byId('people-body'),
  project: byId('people-project'),
  table: byId('people-table'),
  review: byId('people-review'),
};

const state = { projectId: null, identities: null, people: null };

const RULE_WORDS = {
  noreply_email: 'GitLab no-reply address',
  same_email: 'same e-mail',
  merge_request_email: 'merge request e-mail',
  email_username: 'e-mail names the username',
  same_name: 'same name only',
  decision: 'your decision',
};

const COLUMNS = [
  ['name', 'Person'], ['accounts', 'Accounts'], ['git_names', 'Git names'],
  ['issues_opened', 'Issues opened'], ['issues_closed', 'closed'], ['issues_commented', 'commented'], ['issues_assigned', 'assigned'],
  ['commits', 'Commits'], ['insertions', 'Insertions'], ['deletions', 'Deletions'], ['blame_share', 'Blame share %'],
  ['first_activity', 'First activity'], ['last_activity', 'Last activity'],
];

function fail(message) {
  ui.error.replaceChildren(el('strong', {}, message));
  ui.error.hidden = false;
}

const cell = (value) => (Array.isArray(value) ? value.join(', ') : show(value));

// Who an identity key stands for, in words.
function identityWords(identity) {
  return identity.username ? `@${identity.username} (${identity.name || identity.username})` : `${identity.name} <${identity.email}>`;
}

function decide(decision) {
  if (state.projectId === null) return;
  runCommand({ label: `Decide who is who (${decision.action})`, name: 'decide_identity', args: [{ project_id: state.projectId, ...decision }], errorBox: ui.error })
    .then((ok) => ok && runCommand({ label: 'Load the people again', name: 'get_people', args: [state.projectId], errorBox: ui.error }));
}

function peopleTable(rows, caption) {
  const head = el('tr', {}, COLUMNS.map(([, title]) => el('th', { scope: 'col' }, title)), el('th', { scope: 'col' }, ''));
  const body = rows.map((row) => el('tr', { dataset: { person: row.id } },
    COLUMNS.map(([key]) => el('td', {}, cell(row[key]))),
    el('td', {}, el('button', { type: 'button', class: 'secondary', title: 'Leave this person out of every per-person figure',
      onclick: () => decide({ action: 'bot', identity: row.id, bot: true }) }, 'Mark as bot'))));
  return el('table', { class: 'people-table' }, el('caption', {}, caption), el('thead', {}, head), el('tbody', {}, body));
}

function renderPeople() {
  const view = state.people;
  if (!view) return;
  const parts = [peopleTable(view.people || [], `${(view.people || []).length} people with a GitLab account`)];
  if ((view.unlinked || []).length) parts.push(peopleTable(view.unlinked, `${view.unlinked.length} git identities no account was joined to`));
  if ((view.bots || []).length) parts.push(el('p', { class: 'hint' }, `Left out as bots: ${view.bots.map((b) => b.name).join(', ')}`));
  ui.table.replaceChildren(...parts);
}

function linkRow(link) {
  const who = [...link.accounts, ...link.git_identities];
  const keys = who.map((identity) => identity.key);
  const status = link.applied ? 'applied' : `not applied: ${link.not_applied}`;
  const buttons = [
    link.applied ? null : el('button', { type: 'button', onclick: () => decide({ action: 'accept', identities: keys }) }, 'Accept'),
    link.applied ? el('button', { type: 'button', class: 'secondary', onclick: () => decide({ action: 'reject', identities: keys }) }, 'Reject') : null,
    ...link.git_identities.map((git) => (link.applied
      ? el('button', { type: 'button', class: 'secondary', title: `Take ${git.name} <${git.email}> out of this person`, onclick: () => decide({ action: 'split', identity: git.key }) }, `Split ${git.name}`)
      : null)),
  ];
  return el('tr', { dataset: { link: link.id, applied: String(link.applied) } },
    el('td', {}, who.map(identityWords).join(' + ')),
    el('td', {}, RULE_WORDS[link.rule] || link.rule),
    el('td', {}, link.reason),
    el('td', {}, status),
    el('td', {}, buttons));
}

function renderReview() {
  const payload = state.identities;
  if (!payload) return;
  // What waits for the user first, then what the rules applied.
  const links = [...payload.proposed].sort((a, b) => Number(a.applied) - Number(b.applied));
  const head = el('tr', {}, ['Identities', 'Rule', 'Why', 'Status', ''].map((title) => el('th', { scope: 'col' }, title)));
  ui.review.replaceChildren(el('table', { class: 'review-table' },
    el('caption', {}, `${links.filter((l) => !l.applied).length} links wait for you, ${links.filter((l) => l.applied).length} applied; ${payload.decisions.length} decisions kept`),
    el('thead', {}, head), el('tbody', {}, links.map(linkRow))));
}

export function callbackIdentities(payload) {
  state.identities = payload && typeof payload === 'object' ? payload : { proposed: [], decisions: [] };
  if (Array.isArray(state.identities.unmatched) && state.identities.unmatched.length) {
    fail(`Lines that named no known identity: ${state.identities.unmatched.join(' | ')}`);
  }
  ui.body.hidden = false;
  renderReview();
}

export function callbackPeople(view) {
  state.people = view && typeof view === 'object' ? view : { people: [], unlinked: [], bots: [] };
  ui.project.textContent = state.people.project_name ? `— ${state.people.project_name}` : '';
  ui.body.hidden = false;
  renderPeople();
}

export function callbackIdentityExport(exported) {
  if (exported && typeof exported.mailmap === 'string') saveBlob(new Blob([exported.mailmap], { type: 'text/plain' }), '.mailmap');
}

function chosenProject() {
  const id = projectId();
  if (id === '') fail('Choose a project first: use one from the listing or type its id.');
  return id === '' ? null : id;
}

async function load() {
  const id = chosenProject();
  if (id === null) return;
  state.projectId = id;
  const ok = await runCommand({ label: `Load who is who in project ${id}`, name: 'get_identities', args: [id], errorBox: ui.error });
  if (ok) await runCommand({ label: `Load the people of project ${id}`, name: 'get_people', args: [id], errorBox: ui.error });
}

export function initPeople() {
  ui.load.addEventListener('click', load);
  ui.mailmap.addEventListener('click', () => {
    const id = chosenProject();
    if (id !== null) runCommand({ label: 'Export the people as a .mailmap', name: 'export_identities', args: [id], errorBox: ui.error });
  });
  ui.importFile.addEventListener('change', async () => {
    const file = ui.importFile.files[0];
    const id = chosenProject();
    if (!file || id === null) return;
    state.projectId = id;
    const text = await file.text();
    ui.importFile.value = '';
    if (await runCommand({ label: `Import ${file.name}`, name: 'import_identities', args: [id, text], errorBox: ui.error })) {
      await runCommand({ label: 'Load the people again', name: 'get_people', args: [id], errorBox: ui.error });
    }
  });
}
