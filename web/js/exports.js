// What Quarvex itself makes for taking away: the tidy table of the last analysis, and the
// setting that turns people into pseudonyms (kept by Quarvex, remembered by the page).
import { runCommand } from './activity.js';
import { byId, storedJson, storeJson } from './dom.js';
import { saveBlob } from './downloads.js';
import { shownResultsName } from './results.js';

const PSEUDONYMS_KEY = 'quarvex-pseudonyms';
let tidyName = null; // the name the next tidy table is saved under, when not the results' own

export function callbackTidyResults(answer) {
  const name = (tidyName ?? shownResultsName()) + (answer.pseudonyms ? '_pseudonyms' : '') + '_tidy.csv';
  tidyName = null;
  saveBlob(new Blob([answer.csv], { type: 'text/csv' }), name);
}

// The last analysis' tidy table, saved as NAME_tidy.csv (the results' name when null).
export function downloadTidy(name, errorBox) {
  tidyName = name;
  return runCommand({ label: 'Tidy CSV', name: 'get_tidy_results', errorBox });
}

export function callbackPseudonyms(on) {
  byId('pseudonyms').checked = Boolean(on);
  byId('pseudonyms-note').hidden = !on;
  storeJson(PSEUDONYMS_KEY, Boolean(on));
}

export function initExports() {
  byId('download-tidy').addEventListener('click', () => downloadTidy(null, byId('results-error')));
  byId('pseudonyms').addEventListener('change', (event) =>
    runCommand({ label: 'Pseudonyms', name: 'set_pseudonyms', args: [event.target.checked], errorBox: byId('analyse-error') }));
  // Once chosen here, the setting holds for later starts too; until then Quarvex's own
  // (QUARVEX_PSEUDONYMS) shows.
  const chosen = storedJson(PSEUDONYMS_KEY, null);
  return quarvex.call('set_pseudonyms', typeof chosen === 'boolean' ? chosen : null).catch(() => {});
}
