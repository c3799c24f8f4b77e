// Connecting: the server URL (recent ones remembered), the branch-analysis type, setupApi, then
// test_connection, whose answer (callbackConnectionStatus) confirms the server and the token.
// Until a connection is confirmed, mining and analysing wait and say why.
import { byId, el, storedJson, storeJson } from './dom.js';
import { log, runCommand } from './activity.js';

const RECENT_KEY = 'quarvex-recent-urls';
const TYPE_KEY = 'quarvex-analysis-type';

const form = byId('connect-form');
const urlInput = byId('server-url');
const typeSelect = byId('analysis-type');
const typeExplained = byId('analysis-type-explained');
const recentList = byId('recent-urls');
const errorBox = byId('connect-error');
const connectedTo = byId('connected-to');

const TYPE_TEXT = {
  most: 'The branch with the most commits is analysed, and checked out in the git folder before a whole-history analysis.',
  latest: 'The branch with the newest commit is analysed.',
  default: "The project's default branch (usually main or master) is analysed.",
};

const WAITING_TEXT = 'Waiting for a confirmed connection: connect to a GitLab server in step 1 first.';
const WAITING_BUTTONS = ['mine', 'analyse'];

let connected = '';
let confirmed = false;

// Server URLs are a prefix of API paths, so they end in '/'.
export function serverUrl() {
  let url = urlInput.value.trim();
  if (url && !url.endsWith('/')) {
    url += '/';
    urlInput.value = url;
  }
  return url;
}

export const connectedUrl = () => connected;

function showRecent() {
  recentList.replaceChildren(...storedJson(RECENT_KEY, []).map((url) => el('option', { value: url })));
}

function remember(url) {
  const recent = [url, ...storedJson(RECENT_KEY, []).filter((known) => known !== url)].slice(0, 8);
  storeJson(RECENT_KEY, recent);
  storeJson(TYPE_KEY, typeSelect.value);
  showRecent();
}

function tokenHelp(message) {
  if (!message.startsWith('No valid token found')) return null;
  const example = JSON.stringify([{ url: serverUrl(), token: 'glpat-…' }], null, 2);
  return el('div', { class: 'help' },
    el('p', {}, 'Quarvex reads access tokens from ', el('code', {}, 'token_info.json'),
      " in the folder it was started from. Add an entry whose url is spelled exactly like the one above (with the final '/'), with a personal access token that has the read_api scope:"),
    el('pre', {}, example));
}

function waitingNote(button) {
  let note = byId(`${button.id}-waiting`);
  if (!note) {
    note = el('p', { id: `${button.id}-waiting`, class: 'hint waiting', role: 'status' });
    button.after(note);
  }
  return note;
}

function showWaiting() {
  for (const id of WAITING_BUTTONS) {
    const button = byId(id);
    const note = waitingNote(button);
    button.setAttribute('aria-describedby', note.id);
    note.textContent = confirmed ? '' : WAITING_TEXT;
    note.hidden = confirmed;
  }
}

// Runs before the buttons' own handlers: without a confirmed connection they only say why.
function holdUntilConfirmed() {
  for (const id of WAITING_BUTTONS) {
    byId(id).addEventListener('click', (event) => {
      if (confirmed) return;
      event.stopImmediatePropagation();
      log('error', `${event.currentTarget.textContent}: ${WAITING_TEXT}`);
    }, { capture: true });
  }
}

function setConnected(url) {
  connected = url;
  document.dispatchEvent(new CustomEvent('quarvex-connected', { detail: connected }));
}

// The answer of test_connection: {url, ok, version, username, error}.
export function callbackConnectionStatus(status) {
  if (!status || status.url !== connected) return;  // an answer about a server left meanwhile
  confirmed = Boolean(status.ok);
  if (confirmed) {
    connectedTo.textContent = `Connected to ${status.url} as ${status.username} (GitLab ${status.version}).`;
  } else {
    connectedTo.textContent = 'Not connected.';
    errorBox.replaceChildren(el('strong', {}, `Cannot use ${status.url}: `), status.error || 'no reason given');
    const more = tokenHelp(status.error || '');
    if (more) errorBox.append(more);
    errorBox.hidden = false;
  }
  showWaiting();
}

function explainType() {
  typeExplained.textContent = TYPE_TEXT[typeSelect.value] || '';
}

export function initConnect() {
  showRecent();
  urlInput.value = storedJson(RECENT_KEY, [])[0] || '';
  typeSelect.value = storedJson(TYPE_KEY, 'default');
  if (!TYPE_TEXT[typeSelect.value]) typeSelect.value = 'default';
  explainType();
  typeSelect.addEventListener('change', explainType);
  holdUntilConfirmed();
  showWaiting();
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    connect();
  });
}

async function connect() {
  const url = serverUrl();
  if (!url) return;
  confirmed = false;
  showWaiting();
  const ok = await runCommand({
    label: 'Connect to ' + url, name: 'setupApi', args: [url, typeSelect.value], errorBox, explain: tokenHelp,
  });
  if (!ok) {
    connectedTo.textContent = 'Not connected.';
    setConnected('');
    return;
  }
  remember(url);
  connectedTo.textContent = `Checking the connection to ${url}…`;
  setConnected(url);
  await runCommand({ label: 'Check the connection to ' + url, name: 'test_connection', args: [url], errorBox });
}

// Demo mode: the banner, and the sample server filled in until another one is chosen.
function showDemo(sampleServer) {
  byId('demo-banner').hidden = false;
  if (!urlInput.value || urlInput.value !== sampleServer) urlInput.value = sampleServer;
}

// Without a token file the panel says what it is for and offers the sample server instead.
function offerSample() {
  const offer = byId('sample-offer');
  offer.replaceChildren(
    el('p', {}, 'No ', el('code', {}, 'token_info.json'), ' here yet. To mine your own GitLab server, put one in the folder Quarvex was started from, with an entry per server:'),
    el('pre', {}, JSON.stringify([{ url: 'https://gitlab.example.com/', token: 'glpat-…' }], null, 2)),
    el('p', {}, 'Or look around first with invented sample data. The button starts a second Quarvex in demo mode (as ',
      el('code', {}, './run --demo'), ' does), with a sample GitLab and its repositories in a ', el('code', {}, 'quarvex-demo'),
      ' folder beside this one, and this page moves over to it; this Quarvex then ends.'),
    el('button', { id: 'try-sample', type: 'button', 'data-command': '' }, 'Try the sample server'));
  byId('try-sample').addEventListener('click', () => runCommand({
    label: 'Start the sample server', name: 'start_sample_server', errorBox,
  }));
  offer.hidden = false;
}

// The one form a demo Quarvex's page address has: anything else is not followed.
const DEMO_PAGE = /^http:\/\/127\.0\.0\.1:([1-9][0-9]{0,4})\/index\.html\?ticket=[0-9a-f]{32}$/;

export function isDemoPageAddress(address) {
  const match = typeof address === 'string' && DEMO_PAGE.exec(address);
  return Boolean(match) && Number(match[1]) <= 65535;
}

// The address of the demo Quarvex's page: this page goes there.
export function callbackSampleServer(address) {
  if (!isDemoPageAddress(address)) {
    log('error', 'The sample server\'s Quarvex gave no page address of this machine; this page stays.');
    return;
  }
  log('info', `The sample server's Quarvex serves ${new URL(address).origin}/; moving there.`);
  window.location.assign(address);
}

// What the program held at the last look, shown at once on a reload until get_state confirms it.
export function showKeptConnection({ server, branchAnalysis, connected: wasConnected }) {
  if (server) urlInput.value = server;
  if (TYPE_TEXT[branchAnalysis]) typeSelect.value = branchAnalysis;
  explainType();
  connectedTo.dataset.checking = 'true';
  connectedTo.textContent = wasConnected && server ? `Connected to ${server} (branch analysis: ${branchAnalysis}); checking…` : 'Not connected (checking…).';
}

// The connection the program holds (after a reload of the page): shown as if just made.
export function showConnection({ server, branchAnalysis, connected: isConnected, demo, sampleServer, tokenFile }) {
  if (server) urlInput.value = server;
  if (demo && sampleServer && !server) showDemo(sampleServer);
  else if (demo) byId('demo-banner').hidden = false;
  if (!demo && tokenFile === false && byId('sample-offer').hidden) offerSample();
  if (TYPE_TEXT[branchAnalysis]) typeSelect.value = branchAnalysis;
  explainType();
  connected = isConnected && server ? server : '';
  delete connectedTo.dataset.checking;
  // Demo mode starts on the sample server: there is nothing else to connect to first.
  if (demo && sampleServer && !connected && (!server || server === sampleServer)) {
    urlInput.value = sampleServer;
    connect();
    return;
  }
  connectedTo.textContent = connected ? `Connected to ${server} (branch analysis: ${branchAnalysis}).` : 'Not connected.';
  document.dispatchEvent(new CustomEvent('quarvex-connected', { detail: connected }));
  // Confirmed again, not taken on trust: the token may have changed since.
  confirmed = false;
  showWaiting();
  if (connected) {
    quarvex.call('test_connection', connected).catch((error) => log('error', `Checking ${connected} failed: ${error.message || error}`));
  }
}
