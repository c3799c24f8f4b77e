// The user's settings of the steps (what to mine and analyse, the period, the time-box generator,
// the flow's stages), kept through a reload. Restored after the panels have set themselves up, so
// that options they add (a label family) exist, and each restored one announces its change.
import { storedJson, storeJson } from './dom.js';

const CHOICES_KEY = 'quarvex-choices';
const RADIOS = ['mine-scope', 'analyse-scope', 'analyse-period'];
const FIELDS = ['mine-full', 'generate-from', 'generate-to', 'generate-step', 'generate-days', 'preset',
  'flow-workflow', 'flow-labels'];

const radios = (name) => [...document.querySelectorAll(`input[type="radio"][name="${name}"]`)];
const field = (id) => document.getElementById(id);
const valueOf = (input) => (input.type === 'checkbox' ? input.checked : input.value);

function current() {
  const choices = {};
  for (const name of RADIOS) choices[name] = radios(name).find((input) => input.checked)?.value;
  for (const id of FIELDS) if (field(id)) choices[id] = valueOf(field(id));
  return choices;
}

function announce(input) {
  input.dispatchEvent(new Event('change', { bubbles: true }));
}

function restore(saved) {
  for (const name of RADIOS) {
    const input = radios(name).find((radio) => radio.value === saved[name]);
    if (input && !input.checked) {
      input.checked = true;
      announce(input);
    }
  }
  for (const id of FIELDS) {
    const input = field(id);
    if (!input || saved[id] === undefined || valueOf(input) === saved[id]) continue;
    if (input.type === 'checkbox') input.checked = Boolean(saved[id]);
    else if (input.tagName !== 'SELECT' || [...input.options].some((option) => option.value === saved[id])) input.value = saved[id];
    announce(input);
  }
}

export function keepChoices() {
  const saved = storedJson(CHOICES_KEY, null);
  if (saved && typeof saved === 'object') restore(saved);
  const keep = () => storeJson(CHOICES_KEY, current());
  for (const input of [...RADIOS.flatMap(radios), ...FIELDS.map(field)]) {
    if (!input) continue;
    input.addEventListener('change', keep);
    if (input.type !== 'checkbox' && input.type !== 'radio') input.addEventListener('input', keep);
  }
}
