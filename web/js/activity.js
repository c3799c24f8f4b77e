// The running command: one at a time (Quarvex runs them one after another anyway), with its
// elapsed time, a progress bar fed by the progress events, a Stop button, the log, and its error
// shown where the user started it.
import { byId, el } from './dom.js';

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
    bar.stop.disabled = true;
    bar.stop.textContent = 'Stopping…';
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
  const started = performance.now();
  const timer = setInterval(() => { bar.elapsed.textContent = elapsedText(performance.now() - started); }, 500);
  setBusy({ label, name });
  bar.box.classList.remove('failed', 'stopped');
  bar.box.hidden = false;
  showStop(true);
  bar.label.textContent = label;
  bar.elapsed.textContent = '0 s';
  bar.detail.textContent = '';
  bar.progress.removeAttribute('value');
  log('info', label + '…');
  let ended = 'ended';
  try {
    await quarvex.call(name, ...args);
    log('done', `${label}: done in ${elapsedText(performance.now() - started)}`);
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
    clearInterval(timer);
    showStop(false);
    bar.label.textContent = `${label} — ${ended}`;
    bar.elapsed.textContent = elapsedText(performance.now() - started);
    setBusy(null);
  }
}

// Buttons that start commands are held while one runs.
export function holdWhileBusy(root = document) {
  onBusyChange((busy) => {
    root.querySelectorAll('button[data-command]').forEach((button) => { button.disabled = busy; });
  });
}
