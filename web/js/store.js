// What the page keeps across reloads, held by Quarvex in its own folder (GET /bridge/store,
// PUT /bridge/store/NAME): the browser's storage of http://127.0.0.1:PORT outlives Quarvex and
// is open to the next program on that port. Everything is read once, before the page's modules
// run, so that reading a value stays synchronous. Every failure resolves quietly: the page works
// without it.

// Small values go out even while the page unloads (a reload may cut a slow write short).
const KEEPALIVE_BYTES = 60000;
const copy = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));

let entries = {};
try {
  const response = await quarvex.request('/bridge/store');
  if (response.ok) entries = await response.json();
} catch (error) { /* refused or gone: nothing to restore */ }
forgetBrowserCopies();

// Earlier versions kept these in the browser, where they outlived Quarvex.
function forgetBrowserCopies() {
  try {
    indexedDB.deleteDatabase('quarvex');
  } catch (error) { /* no IndexedDB here */ }
  try {
    for (const key of Object.keys(localStorage)) {
      if (key.startsWith('quarvex-')) localStorage.removeItem(key);
    }
  } catch (error) { /* no local storage here */ }
}

const writing = new Map();
// Writes go out at once over any connection; this load's id and count let Quarvex leave out one
// that arrives after a later write of the same name.
const pageLoad = [...crypto.getRandomValues(new Uint8Array(8))].map((b) => b.toString(16).padStart(2, '0')).join('');
let writes = 0;
const nextOrder = () => `${pageLoad}.${++writes}`;

function send(name, body) {
  return quarvex.request('/bridge/store/' + name, {
    method: 'PUT', headers: { 'Content-Type': 'application/json', 'X-Quarvex-Order': nextOrder() }, body,
    keepalive: body.length < KEEPALIVE_BYTES,
  }).catch(() => undefined);
}

// Writes of one name go out in order; a small one at once, so that an unload does not hold it.
export function keepValue(name, value) {
  entries[name] = copy(value);
  const body = JSON.stringify(value ?? null);
  if (body.length < KEEPALIVE_BYTES) return send(name, body);
  const next = (writing.get(name) || Promise.resolve()).then(() => send(name, body));
  writing.set(name, next);
  return next;
}

export const storedValue = (name, fallback) => (Object.hasOwn(entries, name) ? copy(entries[name]) : fallback);

export const loadSaved = async (key) => storedValue(key, undefined);
export const save = (key, value) => keepValue(key, value);
