// The start page: connect to a server, list its projects and groups, pick local folders.
// Callbacks are global functions named as Quarvex calls them (see bridge.js).
'use strict';

const page = {
  url: document.getElementById('server-url'),
  type: document.getElementById('analysis-type'),
  status: document.getElementById('status'),
  log: document.getElementById('log'),
  detail: document.getElementById('detail'),
  listingTitle: document.getElementById('listing-title'),
  listing: document.getElementById('listing'),
};

let listingKind = 'Projects';

function log(kind, text) {
  const entry = document.createElement('li');
  entry.className = kind;
  entry.textContent = new Date().toLocaleTimeString() + '  ' + text;
  page.log.prepend(entry);
}

// Server URLs are used as a prefix of API paths, so they end in '/'.
function serverUrl() {
  let url = page.url.value.trim();
  if (url && !url.endsWith('/')) {
    url += '/';
    page.url.value = url;
  }
  return url;
}

// Runs a command with the buttons held, and logs how it ended.
async function run(label, name, ...args) {
  const buttons = document.querySelectorAll('button');
  buttons.forEach((button) => { button.disabled = true; });
  log('info', label + '…');
  try {
    await quarvex.call(name, ...args);
    log('done', label + ': done');
    return true;
  } catch (error) {
    log('error', label + ' failed: ' + error.message);
    return false;
  } finally {
    buttons.forEach((button) => { button.disabled = false; });
    page.detail.textContent = '';
  }
}

function cell(row, value) {
  const td = document.createElement('td');
  td.textContent = value === undefined || value === null ? '' : String(value);
  row.appendChild(td);
}

// Projects and groups arrive here, as GitLab sent them.
window.callbackProjects = function (items) {
  const body = page.listing.querySelector('tbody');
  body.replaceChildren();
  page.listingTitle.hidden = false;
  page.listing.hidden = false;
  if (!Array.isArray(items)) {
    page.listingTitle.textContent = listingKind + ': the server answered';
    log('error', 'The server answered: ' + JSON.stringify(items));
    return;
  }
  page.listingTitle.textContent = listingKind + ' (' + items.length + ')';
  for (const item of items) {
    const row = document.createElement('tr');
    cell(row, item.name);
    cell(row, item.id);
    cell(row, item.path_with_namespace || item.full_path || item.path);
    body.appendChild(row);
  }
};

window.callbackRepoPath = function (path) {
  document.getElementById('git-path').textContent = path || 'none chosen';
};

window.callbackWikiPath = function (path) {
  document.getElementById('wiki-path').textContent = path || 'none chosen';
};

for (const name of ['callbackProjectAnalysis', 'callbackVisualizationData', 'callbackGroupAnalysis']) {
  window[name] = function (...args) {
    log('info', name + ' received (' + args.length + ' lists)');
  };
}

quarvex.onProgress((kind, text) => {
  if (kind === 'detail') {
    page.detail.textContent = text;
  } else {
    log(kind === 'error' ? 'error' : 'progress', text);
  }
});

quarvex.onStatus((state) => {
  page.status.textContent = state;
  page.status.dataset.state = state;
});

function remember() {
  try {
    localStorage.setItem('quarvex-server-url', page.url.value);
    localStorage.setItem('quarvex-analysis-type', page.type.value);
  } catch (e) { /* private mode: nothing to keep */ }
}

function restore() {
  try {
    page.url.value = localStorage.getItem('quarvex-server-url') || '';
    page.type.value = localStorage.getItem('quarvex-analysis-type') || 'default';
  } catch (e) { /* private mode */ }
}

document.getElementById('connect-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const url = serverUrl();
  remember();
  run('Connect to ' + url, 'setupApi', url, page.type.value);
});

document.getElementById('list-projects').addEventListener('click', () => {
  listingKind = 'Projects';
  run('List projects', 'find_project_names_for_gitlab_url', serverUrl());
});

document.getElementById('list-groups').addEventListener('click', () => {
  listingKind = 'Groups';
  run('List groups', 'find_group_names_for_gitlab_url', serverUrl());
});

document.getElementById('choose-git').addEventListener('click', () => run('Choose git folder', 'select_git_path'));
document.getElementById('choose-wiki').addEventListener('click', () => run('Choose wiki folder', 'select_wiki_path'));

restore();
