// The running command: one at a time (Quarvex runs them one after another anyway), with its
// elapsed time, a progress bar fed by the progress events, a Stop button, the log, and its error
// shown where the user started it. A reload during a command shows it again (restoreRunning).
import { byId, el, storedJson, storeJson } from './dom.js';

const bar = {
  box: byId('activity'),
  label: byId('activity-label'),
  elapsed: byId('activity-elapsed'),
  progress: byId('activity-progress'),
  detail: byId('activity-detail'),
  stop: byId('activity-stop'),
};
const logList = byId('log');
const busyListeners = [];
const RUNNING_KEY = 'quarvex-running';
const FOLLOW_MS = 1000;
let running = null;

export function log(kind, text) {
  const entry = el('li', { class: kind }, el('time', {}, new Date().toLocaleTimeString()), ' ', text);
  logList.prepend(entry);
  while (logList.childElementCount > 2000) logList.lastElementChild.remove();
}

export const isBusy = () => running !== null;
export const onBusyChange = (listener) => busyListeners.push(listener);

function elapsedText(ms) {
  const seconds = Math.floor(ms / 1000);
  const minutes = Math.floor(seconds / 60);
  return minutes > 0 ? `${minutes} min ${seconds % 60} s` : `${seconds} s`;
}

// "issue 3 of 40" or "3/40" in a detail line sets the bar; anything else leaves it moving.
export function progressFraction(text) {
  const match = /(\d+)\s*(?:of|\/)\s*(\d+)/i.exec(text);
  if (!match) return null;
  const done = Number(match[1]);
  const total = Number(match[2]);
  return total > 0 && done <= total ? done / total : null;
}

function showProgress(kind, text) {
  if (!running) return;
  if (kind === 'detail') {
    bar.detail.textContent = text;
    const fraction = progressFraction(text);
    if (fraction === null) bar.progress.removeAttribute('value');
    else bar.progress.value = fraction;
  } else {
    bar.detail.textContent = text;
  }
}

export function wireProgress() {
  quarvex.onProgress((kind, text) => {
    if (kind !== 'detail') log(kind === 'error' ? 'error' : 'progress', text);
    showProgress(kind, text);
  });
}

// Quarvex answers cancel at once, beside the running command, which then ends as stopped.
export function wireStop() {
  bar.stop.addEventListener('click', async () => {
    if (running) running.stopAsked = true;
    showStopping();
    try {
      await quarvex.call('cancel');
    } catch (error) {
      log('error', `Stop failed: ${error.message || error}`);
      bar.stop.disabled = false;
      bar.stop.textContent = 'Stop';
    }
  });
}

// The command's name, or null when nothing was running.
export function callbackCancel(stopping) {
  if (stopping === null) log('info', 'Nothing was running to stop');
}

function showStopping() {
  bar.stop.disabled = true;
  bar.stop.textContent = 'Stopping…';
}

function showStop(shown) {
  bar.stop.hidden = !shown;
  bar.stop.disabled = false;
  bar.stop.textContent = 'Stop';
}

function setBusy(state) {
  running = state;
  document.body.classList.toggle('busy', state !== null);
  for (const listener of busyListeners) listener(state !== null);
}

function showError(errorBox, label, message) {
  if (!errorBox) return;
  errorBox.replaceChildren(el('strong', {}, `${label} failed: `), message);
  errorBox.hidden = false;
}

// Runs one command. Resolves to true when it ended well; a failure is logged (with the command's
// name, for whoever reads the log to report it) and shown in errorBox in the user's words (the
// label), then resolves to false.
export async function runCommand({ label, name, args = [], errorBox = null, explain = null }) {
  if (running) {
    log('error', `${label}: wait until "${running.label}" has ended`);
    return false;
  }
  if (errorBox) {
    errorBox.hidden = true;
    errorBox.replaceChildren();
  }
  const started = Date.now();
  showRunning({ label, name }, started);
  storeJson(RUNNING_KEY, { label, name });
  log('info', label + '…');
  let ended = 'ended';
  try {
    await quarvex.call(name, ...args);
    log('done', `${label}: done in ${elapsedText(Date.now() - started)}`);
    bar.progress.value = 1;
    return true;
  } catch (error) {
    if (error.stopped) {
      log('info', `${label}: stopped`);
      bar.progress.value = 0;
      bar.box.classList.add('stopped');
      ended = 'stopped';
      return false;
    }
    const message = error.message || String(error);
    log('error', `${label} failed (${name}): ${message}`);
    showError(errorBox, label, message);
    bar.progress.value = 0;
    bar.box.classList.add('failed');
    ended = 'failed';
    if (explain && errorBox) {
      const more = explain(message);
      if (more) errorBox.append(more);
    }
    return false;
  } finally {
    showEnded(label, ended, started);
  }
}

function showRunning(state, started) {
  setBusy({ ...state, started, timer: setInterval(() => { bar.elapsed.textContent = elapsedText(Date.now() - started); }, 500) });
  bar.box.classList.remove('failed', 'stopped');
  bar.box.hidden = false;
  showStop(true);
  bar.label.textContent = state.label;
  bar.elapsed.textContent = elapsedText(Date.now() - started);
  bar.detail.textContent = '';
  bar.progress.removeAttribute('value');
}

function showEnded(label, ended, started) {
  clearInterval(running?.timer);
  showStop(false);
  bar.label.textContent = `${label} — ${ended}`;
  bar.elapsed.textContent = elapsedText(Date.now() - started);
  storeJson(RUNNING_KEY, null);
  setBusy(null);
}

const sameRun = (state, info) => Boolean(info) && info.name === state.name && info.started === state.started;

// The answer of get_running: what Quarvex runs now ({name, started, stopping}) or null. A command
// this page's last load started goes on in the strip, with its Stop; it has ended once Quarvex
// runs something else or nothing. How it ended went to the page that started it.
export function callbackRunning(info) {
  if (running?.restored) {
    if (sameRun(running, info)) return;
    const ended = running.stopAsked ? 'stopped' : 'ended';
    log(ended === 'stopped' ? 'info' : 'done', `${running.label}: ${ended}`);
    if (ended === 'stopped') bar.box.classList.add('stopped');
    else bar.progress.value = 1;
    showEnded(running.label, ended, running.started);
    return;
  }
  if (running) return;
  const kept = storedJson(RUNNING_KEY, null);
  if (!kept || !info || kept.name !== info.name) {
    if (kept) storeJson(RUNNING_KEY, null);
    return;
  }
  showRunning({ label: kept.label, name: info.name, restored: true, stopAsked: info.stopping }, info.started);
  if (info.stopping) showStopping();
  log('info', `${kept.label}: still running (started ${new Date(info.started).toLocaleTimeString()})`);
  followRestored(running);
}

// Asked beside the queue, so it is answered while the command runs.
async function askRunning() {
  try {
    await quarvex.call('get_running');
    return true;
  } catch (error) {
    log('error', `Could not ask what runs (get_running): ${error.message || error}`);
    return false;
  }
}

// A Quarvex that no longer answers runs nothing any more.
async function followRestored(state) {
  while (running === state) {
    await new Promise((resolve) => setTimeout(resolve, FOLLOW_MS));
    if (running === state && !(await askRunning())) callbackRunning(null);
  }
}

export const restoreRunning = askRunning;

// Buttons that start commands are held while one runs.
export function holdWhileBusy(root = document) {
  onBusyChange((busy) => {
    root.querySelectorAll('button[data-command]').forEach((button) => { button.disabled = busy; });
  });
}
