// The issue explorer's arithmetic over the rows of get_issue_table: which rows a filter keeps,
// the values each filter offers, duration histograms and the issues opened and closed per week.
import { durationScale } from './projectView.js';

// Filter values meaning "has none" (no milestone, no assignee) and "in a milestone the log does
// not name" (its title ""); no name can be either.
export const NONE = '\u0000none';
export const UNKNOWN = '\u0000unknown';
export const DATE_KEYS = ['updated_at', 'created_at', 'closed_at'];
// event: {action, person} from a bar that counts events (closings, comments): the issues with such
// an event, the period then applying to the events' days.
export const emptyFilters = () => ({ label: '', milestone: '', assignee: '', author: '', participant: '', state: '', type: '', from: '', to: '', dateBy: 'updated_at', event: null });

// Rows of tables made before the type was told are plain issues.
export const issueTypeOf = (row) => (typeof row.issue_type === 'string' ? row.issue_type : 'issue');

const DAY_MS = 86400000;

// "2024-01-08T09:00:00.000+00:00" -> "2024-01-08": the UTC date, as the analysis cuts its periods.
export const dayOf = (time) => (typeof time === 'string' && /^\d{4}-\d{2}-\d{2}/.test(time) ? time.slice(0, 10) : null);

const listOf = (value) => (Array.isArray(value) ? value : []);

// The period's bounds are days, both inclusive; no bound keeps every row.
export function inPeriod(day, { from, to }) {
  if (!from && !to) return true;
  return day !== null && (!from || day >= from) && (!to || day <= to);
}

function nameMatches(wanted, value) {
  if (!wanted) return true;
  if (wanted === NONE) return value === null || value === undefined;
  if (wanted === UNKNOWN) return value === '';
  return value === wanted;
}

// Every filter but the period.
export function matchesPeople(row, f) {
  return (!f.label || listOf(row.labels).includes(f.label))
    && nameMatches(f.milestone, row.milestone)
    && nameMatches(f.assignee, row.assignee)
    && (!f.author || row.author === f.author)
    && (!f.participant || listOf(row.participants).includes(f.participant))
    && (!f.state || row.state === f.state)
    && (!f.type || issueTypeOf(row) === f.type);
}

// The row's events that an event filter asks for, within the period.
export function matchingEvents(row, f) {
  if (!f.event) return [];
  return listOf(row.events).filter((e) => e && e.action === f.event.action && e.person === f.event.person && inPeriod(dayOf(e.at), f));
}

export function matches(row, f) {
  if (f.event) return matchesPeople(row, f) && matchingEvents(row, f).length > 0;
  const dateBy = DATE_KEYS.includes(f.dateBy) ? f.dateBy : 'updated_at';
  return matchesPeople(row, f) && inPeriod(dayOf(row[dateBy]), f);
}

export const filterRows = (rows, filters) => listOf(rows).filter((row) => matches(row, filters));

// The values of one key over the rows, sorted, each once (list keys give each element); `none`
// when some row has none (null).
export function choices(rows, key) {
  const values = new Set();
  let none = false;
  for (const row of listOf(rows)) {
    const value = row[key];
    if (Array.isArray(value)) value.forEach((v) => values.add(v));
    else if (value === null || value === undefined) none = true;
    else values.add(value);
  }
  return { values: [...values].sort((a, b) => String(a).localeCompare(String(b))), none };
}

// How many rows carry each element of a list key (labels), most first, then by name.
export function countsOf(rows, key) {
  const counts = new Map();
  for (const row of listOf(rows)) for (const value of listOf(row[key])) counts.set(value, (counts.get(value) || 0) + 1);
  return [...counts].sort((a, b) => b[1] - a[1] || String(a[0]).localeCompare(String(b[0]))).map(([name, value]) => ({ name, value }));
}

// 1, 2 or 5 times a power of ten, at least `raw`.
export function niceStep(raw) {
  if (!(raw > 0)) return 1;
  const power = 10 ** Math.floor(Math.log10(raw));
  for (const factor of [1, 2, 5, 10]) if (raw <= factor * power * (1 + 1e-9)) return factor * power;
  return 10 * power;
}

const trimmed = (value) => String(Math.round(value * 1000) / 1000);

function medianOf(sorted) {
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Durations in hours as bins of a nice width over [0, longest], in hours or days as the
// analysis' chart shows them: {unit, labels, counts, edges, median, mean} (the last two in the
// unit), or null without any duration.
export function histogram(hours) {
  const values = listOf(hours).filter((h) => typeof h === 'number' && Number.isFinite(h) && h >= 0);
  if (!values.length) return null;
  const { unit, per } = durationScale(values.map((h) => h * 3600));
  const scaled = values.map((h) => (h * 3600) / per);
  const longest = Math.max(...scaled);
  const width = longest > 0 ? niceStep(longest / 8) : 1;
  const bins = Math.floor(longest / width + 1e-9) + 1;
  const counts = new Array(bins).fill(0);
  for (const value of scaled) counts[Math.min(bins - 1, Math.floor(value / width + 1e-9))] += 1;
  const edges = Array.from({ length: bins + 1 }, (_, i) => i * width);
  const sorted = [...scaled].sort((a, b) => a - b);
  return { unit, counts, edges, labels: counts.map((_, i) => `${trimmed(edges[i])}–${trimmed(edges[i + 1])}`),
    median: medianOf(sorted), mean: sorted.reduce((a, b) => a + b, 0) / sorted.length };
}

// The Monday (UTC) of the week a day falls in.
export function weekOf(day) {
  const ms = Date.parse(day + 'T00:00:00Z');
  const weekday = (new Date(ms).getUTCDay() + 6) % 7;
  return new Date(ms - weekday * DAY_MS).toISOString().slice(0, 10);
}

// At most ten years of weeks are drawn.
const MOST_WEEKS = 530;

// Issues opened and closed per week (weeks from Monday, UTC) within the period, over the weeks
// from the period's first day (else the first opening) to its last (else the last change).
export function weeklyThroughput(rows, { from = '', to = '' } = {}) {
  const opened = listOf(rows).map((r) => dayOf(r.created_at)).filter((d) => d && inPeriod(d, { from, to }));
  const closed = listOf(rows).map((r) => dayOf(r.closed_at)).filter((d) => d && inPeriod(d, { from, to }));
  const days = [...opened, ...closed].sort();
  const first = from || days[0];
  const last = to || days[days.length - 1];
  if (!first || !last || first > last) return { weeks: [], opened: [], closed: [], cut: false };
  const weeks = [];
  for (let ms = Date.parse(weekOf(first) + 'T00:00:00Z'); ms <= Date.parse(last + 'T00:00:00Z') && weeks.length < MOST_WEEKS; ms += 7 * DAY_MS) {
    weeks.push(new Date(ms).toISOString().slice(0, 10));
  }
  const tally = (list) => {
    const counts = new Map(weeks.map((w) => [w, 0]));
    for (const day of list) {
      const week = weekOf(day);
      if (counts.has(week)) counts.set(week, counts.get(week) + 1);
    }
    return weeks.map((w) => counts.get(w));
  };
  return { weeks, opened: tally(opened), closed: tally(closed), cut: weeks.length === MOST_WEEKS && weeks[weeks.length - 1] < weekOf(last) };
}

// Only http and https addresses become links.
export const isWebAddress = (url) => typeof url === 'string' && /^https?:\/\/[^\s]/i.test(url);
