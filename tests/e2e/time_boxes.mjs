// The page's pure date logic for time-box presets, run in node: calendar presets seen from
// chosen days (turn of a year, leap days) and one box per milestone.
import assert from 'node:assert/strict';
import { milestoneBoxes, presetBox, shortBoxLabels } from '../../web/js/timeBoxes.js';

const short = (box) => `${box.from}/${box.to}`;
const PRESET_CASES = [
  // today, preset, expected box
  ['2024-03-10', 'last-30-days', '2024-02-10/2024-03-10'], // across a leap day
  ['2023-03-10', 'last-30-days', '2023-02-09/2023-03-10'],
  ['2027-01-05', 'last-30-days', '2026-12-07/2027-01-05'], // turn of the year
  ['2024-05-29', 'last-90-days', '2024-03-01/2024-05-29'],
  ['2027-01-01', 'last-90-days', '2026-10-04/2027-01-01'],
  ['2024-02-29', 'this-quarter', '2024-01-01/2024-03-31'],
  ['2026-12-24', 'this-quarter', '2026-10-01/2026-12-31'],
  ['2024-05-15', 'last-quarter', '2024-01-01/2024-03-31'],
  ['2027-01-15', 'last-quarter', '2026-10-01/2026-12-31'], // previous year's last quarter
  ['2024-10-01', 'last-quarter', '2024-07-01/2024-09-30'],
  ['2024-02-29', 'this-year', '2024-01-01/2024-12-31'],
  ['2026-12-31', 'this-year', '2026-01-01/2026-12-31'],
];
for (const [today, preset, expected] of PRESET_CASES) {
  assert.equal(short(presetBox(preset, today)), expected, `${preset} seen from ${today}`);
}
assert.throws(() => presetBox('last-30-days', '2023-02-29'), /YYYY-MM-DD/);
assert.throws(() => presetBox('next-decade', '2024-01-01'), /Unknown preset/);

// Analysis records and GitLab's own fields; undated, half-dated and backwards ones are named.
const { boxes, skipped } = milestoneBoxes([
  { _title: 'Release 1.1', _start_date: '2024-03-01', _due_date: '2024-04-30' },
  { _title: 'Release 1.0', _start_date: '2023-12-18', _due_date: '2024-02-29' },
  { title: 'Backlog', start_date: null, due_date: null },
  { _title: 'Only due', _start_date: null, _due_date: '2024-06-01' },
  { _title: 'Backwards', _start_date: '2024-06-02', _due_date: '2024-06-01' },
  { title: 'One day', start_date: '2024-12-31', due_date: '2024-12-31' },
  { _title: 'Release 1.0', _start_date: '2023-12-18', _due_date: '2024-02-29' }, // the group's, in a second log
  { _title: 'Release 1.0', _start_date: '2023-12-18', _due_date: '2024-03-01' }, // same title, other days
]);
assert.deepEqual(boxes.map((b) => `${b.title}: ${short(b)}`), [
  'Release 1.0: 2023-12-18/2024-02-29', 'Release 1.0: 2023-12-18/2024-03-01', 'Release 1.1: 2024-03-01/2024-04-30',
  'One day: 2024-12-31/2024-12-31',
]);
assert.deepEqual(skipped, [
  { title: 'Backlog', reason: 'no start or due date' },
  { title: 'Only due', reason: 'no start or due date' },
  { title: 'Backwards', reason: 'due before it starts' },
]);
assert.deepEqual(milestoneBoxes(undefined), { boxes: [], skipped: [] });
// Short axis labels: a milestone's title, the ISO week of a Monday-to-Sunday box (week 1 holds the
// year's first Thursday), a calendar month, else the first day; the year once boxes span two.
assert.deepEqual(shortBoxLabels([{ from: '2026-03-30', to: '2026-04-05' }, { from: '2026-04-06', to: '2026-04-12' }]), ['W14', 'W15']);
assert.deepEqual(shortBoxLabels([{ from: '2026-12-28', to: '2027-01-03' }, { from: '2027-01-04', to: '2027-01-10' }]), ['2026-W53', '2027-W1']);
assert.deepEqual(shortBoxLabels([{ from: '2024-12-30', to: '2025-01-05' }]), ['2025-W1']);
assert.deepEqual(shortBoxLabels([{ from: '2024-02-01', to: '2024-02-29' }, { from: '2024-03-01', to: '2024-03-31' }]), ['Feb', 'Mar']);
assert.deepEqual(shortBoxLabels([{ from: '2024-02-01', to: '2024-02-28' }, { from: '2024-03-05', to: '2024-03-11' }]), ['Feb 1', 'Mar 5']);
assert.deepEqual(shortBoxLabels([{ from: '2023-12-01', to: '2023-12-31' }, { from: '2024-01-01', to: '2024-01-31', title: 'Sprint 4' }]), ['Dec 2023', 'Sprint 4']);
console.log('time boxes: ok');
