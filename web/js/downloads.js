// Taking results away: JSON, CSV and PNG files made in the page.

export function saveBlob(blob, fileName) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

export function saveJson(value, fileName) {
  saveBlob(new Blob([JSON.stringify(value, null, 2)], { type: 'application/json' }), fileName);
}

function csvField(value) {
  const text = value === null || value === undefined ? '' : String(value);
  return /[",\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
}

export function toCsv(rows) {
  return rows.map((row) => row.map(csvField).join(',')).join('\r\n') + '\r\n';
}

// The table as the user sees it: header row, then the body's rows; rows labelled by a raw key
// get it in a last "key" column.
export function tableRows(table) {
  const keyed = table.querySelector('[data-key]') !== null;
  return [...table.rows].map((row, index) => {
    const cells = [...row.cells].map((cell) => cell.dataset.value ?? cell.textContent.trim());
    if (!keyed) return cells;
    const key = row.querySelector('[data-key]')?.dataset.key ?? '';
    return [...cells, index === 0 ? 'key' : key];
  });
}

export function saveTableCsv(table, fileName) {
  saveBlob(new Blob([toCsv(tableRows(table))], { type: 'text/csv' }), fileName);
}

export function fileSafe(text) {
  return String(text).replace(/[^\w.-]+/g, '_').replace(/^_+|_+$/g, '') || 'result';
}
