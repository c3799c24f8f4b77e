// The time-box editor: add, edit, remove, generate; kept in the browser between visits.
import { byId, el, storedJson, storeJson } from './dom.js';
import { runCommand } from './activity.js';
import { boxLabel, generateBoxes, shortBoxLabels, localZone, milestoneBoxes, presetBox, toTimeRange } from './timeBoxes.js';

const BOXES_KEY = 'quarvex-time-boxes';
const ZONE_KEY = 'quarvex-time-zone';

const ui = {
  table: byId('time-boxes'),
  empty: byId('time-boxes-empty'),
  zone: byId('time-zone'),
  from: byId('generate-from'),
  to: byId('generate-to'),
  step: byId('generate-step'),
  days: byId('generate-days'),
  error: byId('time-box-error'),
  preset: byId('preset'),
  presetNote: byId('preset-note'),
};

let boxes = storedJson(BOXES_KEY, []);
// The scope chosen under "Analyse" ({scope, first, what}), or null after saying what is missing.
let chosenScope = () => null;
let receivedMilestones = [];

function save() {
  storeJson(BOXES_KEY, boxes);
}

function showError(message) {
  ui.error.textContent = message;
  ui.error.hidden = !message;
}

function showPresetNote(message) {
  ui.presetNote.textContent = message;
  ui.presetNote.hidden = !message;
}

// Today as the chosen zone sees it.
function today() {
  const zoneText = ui.zone.value || 'Z';
  const offset = zoneText === 'Z' ? 0 : zoneMinutes(zoneText);
  return new Date(Date.now() + offset * 60000).toISOString().slice(0, 10);
}

// The answer of get_milestones: [{project_id, project_name, milestones}], one per chosen project.
export function callbackMilestones(projects) {
  receivedMilestones = Array.isArray(projects) ? projects : [];
}

// The milestones of the chosen projects' event logs, whatever the results show.
async function boxesOfMilestones() {
  const chosen = chosenScope(ui.error);
  if (!chosen) return null;
  receivedMilestones = [];
  const ok = await runCommand({ label: `Take the milestones of ${chosen.what}`, name: 'get_milestones', args: [chosen.scope, chosen.first], errorBox: ui.error });
  if (!ok) return null;
  const names = receivedMilestones.map((p) => p.project_name).join(', ') || chosen.what;
  const all = receivedMilestones.flatMap((p) => (Array.isArray(p.milestones) ? p.milestones : []));
  const { boxes: found, skipped } = milestoneBoxes(all);
  if (!found.length) throw new Error(`None of the ${all.length} milestone(s) of ${names} has both a start and a due date.`);
  const note = skipped.length
    ? `Skipped ${skipped.length} milestone(s): ${skipped.map((m) => `${m.title} (${m.reason})`).join(', ')}.`
    : '';
  return { found, note: `${found.length} milestone(s) of ${names}. ${note}`.trim() };
}

async function usePreset() {
  try {
    if (ui.preset.value === 'milestones') {
      showPresetNote('');
      const taken = await boxesOfMilestones();
      if (!taken) return;
      boxes = taken.found;
      showPresetNote(taken.note);
    } else {
      boxes = [presetBox(ui.preset.value, today())];
      showPresetNote('');
    }
    showError('');
    save();
    render();
  } catch (error) {
    showPresetNote('');
    showError(error.message);
  }
}

function dateInput(index, side) {
  return el('input', {
    type: 'date', value: boxes[index][side], required: true,
    'aria-label': `${side === 'from' ? 'First' : 'Last'} day of time box ${index + 1}`,
    onchange: (event) => { boxes[index][side] = event.target.value; save(); },
  });
}

function render() {
  ui.empty.hidden = boxes.length > 0;
  ui.table.hidden = boxes.length === 0;
  ui.table.tBodies[0].replaceChildren(...boxes.map((box, index) => el('tr', {},
    el('td', {}, String(index + 1)),
    el('td', {}, dateInput(index, 'from'), box.title ? el('div', { class: 'hint' }, box.title) : null),
    el('td', {}, dateInput(index, 'to')),
    el('td', {}, el('button', {
      type: 'button', class: 'small secondary', 'aria-label': `Remove time box ${index + 1}`,
      onclick: () => { boxes.splice(index, 1); save(); render(); },
    }, 'Remove')))));
  byId('time-box-count').textContent = boxes.length ? `${boxes.length} time box(es)` : 'no time boxes';
}

export function zone() {
  return ui.zone.value;
}

// The `times` argument of the time-boxed commands; throws with a readable message.
export function timeRanges() {
  if (boxes.length === 0) throw new Error('Define at least one time box first');
  return boxes.map((box) => toTimeRange(box, zone()));
}

export const timeBoxLabels = () => boxes.map(boxLabel);
export const timeBoxShortLabels = () => shortBoxLabels(boxes);

function zoneOptions() {
  const here = localZone();
  const offsets = new Set(['Z', here]);
  for (let hours = -12; hours <= 14; ++hours) {
    const sign = hours < 0 ? '-' : '+';
    offsets.add(hours === 0 ? 'Z' : `${sign}${String(Math.abs(hours)).padStart(2, '0')}:00`);
  }
  ['+05:30', '+09:30', '-03:30', '+05:45'].forEach((o) => offsets.add(o));
  const sorted = [...offsets].sort((a, b) => zoneMinutes(a) - zoneMinutes(b));
  ui.zone.replaceChildren(...sorted.map((offset) => el('option', { value: offset },
    (offset === 'Z' ? 'UTC' : 'UTC' + offset) + (offset === here && offset !== 'Z' ? ' (this computer)' : ''))));
  ui.zone.value = storedJson(ZONE_KEY, 'Z');
  if (!ui.zone.value) ui.zone.value = 'Z';
}

function zoneMinutes(offset) {
  if (offset === 'Z') return 0;
  const sign = offset[0] === '-' ? -1 : 1;
  return sign * (Number(offset.slice(1, 3)) * 60 + Number(offset.slice(4, 6)));
}

// The boxes and zone of an opened study.
export function useTimeBoxes(given, zoneText) {
  boxes = given.map(({ from, to, title }) => (title ? { from, to, title } : { from, to }));
  if (zoneText) ui.zone.value = zoneText;
  storeJson(ZONE_KEY, ui.zone.value);
  save();
  render();
}

export const timeBoxes = () => boxes.map((box) => ({ ...box }));

export function initTimeBoxes({ analysisScope } = {}) {
  if (analysisScope) chosenScope = analysisScope;
  zoneOptions();
  ui.zone.addEventListener('change', () => storeJson(ZONE_KEY, ui.zone.value));
  const showDays = () => { byId('generate-days-label').hidden = ui.step.value !== 'days'; };
  ui.step.addEventListener('change', showDays);
  showDays();
  byId('add-time-box').addEventListener('click', () => {
    const last = boxes[boxes.length - 1];
    const today = new Date().toISOString().slice(0, 10);
    boxes.push({ from: last ? last.to : today, to: last ? last.to : today });
    save();
    render();
    ui.table.tBodies[0].lastElementChild?.querySelector('input')?.focus();
  });
  byId('generate-time-boxes').addEventListener('click', () => {
    try {
      boxes = generateBoxes(ui.from.value, ui.to.value, ui.step.value, ui.days.value);
      showError('');
      save();
      render();
    } catch (error) {
      showError(error.message);
    }
  });
  byId('use-preset').addEventListener('click', usePreset);
  byId('clear-time-boxes').addEventListener('click', () => { boxes = []; save(); render(); });
  render();
}
