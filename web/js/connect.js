// Connecting: the server URL (recent ones remembered), the branch-analysis type, setupApi.
import { byId, el, storedJson, storeJson } from './dom.js';
import { runCommand } from './activity.js';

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

let connected = '';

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
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    const url = serverUrl();
    if (!url) return;
    const ok = await runCommand({
      label: 'Connect to ' + url, name: 'setupApi', args: [url, typeSelect.value], errorBox, explain: tokenHelp,
    });
    if (ok) {
      connected = url;
      remember(url);
      connectedTo.textContent = `Connected to ${url} (branch analysis: ${typeSelect.value}).`;
    } else {
      connected = '';
      connectedTo.textContent = 'Not connected.';
    }
    document.dispatchEvent(new CustomEvent('quarvex-connected', { detail: connected }));
  });
}

// The connection the program holds (after a reload of the page): shown as if just made.
export function showConnection({ server, branchAnalysis, connected: isConnected }) {
  if (server) urlInput.value = server;
  if (TYPE_TEXT[branchAnalysis]) typeSelect.value = branchAnalysis;
  explainType();
  connected = isConnected && server ? server : '';
  connectedTo.textContent = connected ? `Connected to ${server} (branch analysis: ${branchAnalysis}).` : 'Not connected.';
  document.dispatchEvent(new CustomEvent('quarvex-connected', { detail: connected }));
}
