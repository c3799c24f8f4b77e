// Result tables, each with its CSV download.
import { el, show } from './dom.js';
import { isShownKey, readable } from './labels.js';
import { fileSafe, saveTableCsv } from './downloads.js';
import { titleWithMeaning } from './meanings.js';

// A titled table card. header: column labels; rows: arrays of cell values (or {value, text, style,
// title, key}: a key is the raw name behind a readable label, kept in its tooltip and the CSV).
export function tableCard(title, header, rows, { fileName, note, className = '' } = {}) {
  const table = el('table', { class: 'data ' + className },
    el('thead', {}, el('tr', {}, header.map((h) => el('th', { scope: 'col' }, h)))),
    el('tbody', {}, rows.map((row) => el('tr', {}, row.map((cell, index) => {
      const tag = index === 0 ? 'th' : 'td';
      if (cell && typeof cell === 'object' && 'value' in cell) {
        const dataset = { value: show(cell.value), ...(cell.key ? { key: cell.key } : {}) };
        return el(tag, { scope: index === 0 ? 'row' : undefined, style: cell.style, title: cell.title ?? cell.key, dataset }, cell.text ?? show(cell.value));
      }
      return el(tag, { scope: index === 0 ? 'row' : undefined }, show(cell));
    })))));
  const card = el('section', { class: 'table-card', dataset: { table: title } },
    el('div', { class: 'table-head' }, titleWithMeaning('h4', '', title),
      el('button', {
        type: 'button', class: 'small secondary', 'aria-label': `Download the table ${title} as CSV`,
        onclick: () => saveTableCsv(table, fileSafe(fileName || title) + '.csv'),
      }, 'CSV')),
    note ? el('p', { class: 'hint' }, note) : null,
    rows.length ? el('div', { class: 'table-scroll' }, table) : el('p', { class: 'empty-note' }, 'No entries.'));
  return card;
}

// The scalar fields of a record as rows "Label | value"; nested lists and objects are left out.
export function recordRows(record, skip = []) {
  if (!record || typeof record !== 'object') return [];
  return Object.entries(record)
    .filter(([key, value]) => !skip.includes(key) && isShownKey(key) && (value === null || typeof value !== 'object'))
    .map(([key, value]) => [{ value: readable(key), key }, value]);
}

// Background for a heat-table cell: white at 0, the accent colour at the maximum.
export function heat(value, max) {
  if (!max || !value) return '';
  const share = Math.max(0, Math.min(1, value / max));
  const light = Math.round(96 - share * 50);
  return `background-color: hsl(211, 58%, ${light}%); color: ${light < 62 ? '#fff' : '#1d232a'}`;
}
