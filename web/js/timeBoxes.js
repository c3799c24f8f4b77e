// Time boxes as calendar days, and the GitLab timestamps the commands receive for them.
// Dates are 'YYYY-MM-DD' texts; all arithmetic is on UTC calendar days, so the machine's own
// zone never shifts a day.

const DAY_MS = 86400000;

export function parseDay(text) {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text || '');
  if (!match) return null;
  const ms = Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return formatDay(ms) === text ? ms : null; // rejects 2020-02-30
}

export function formatDay(ms) {
  return new Date(ms).toISOString().slice(0, 10);
}

// The same day n months later, or the month's last day when it is shorter (31 Jan -> 29 Feb).
function addMonths(ms, months, day) {
  const date = new Date(ms);
  const first = Date.UTC(date.getUTCFullYear(), date.getUTCMonth() + months, 1);
  const last = new Date(Date.UTC(date.getUTCFullYear(), date.getUTCMonth() + months + 1, 0)).getUTCDate();
  return first + (Math.min(day, last) - 1) * DAY_MS;
}

// Consecutive boxes from `from` to `to` (both included): step 'week', 'two-weeks', 'month' or
// 'days' (with `days` per box). The last box ends at `to`.
export function generateBoxes(from, to, step, days = 7) {
  const start = parseDay(from);
  const end = parseDay(to);
  if (start === null || end === null) throw new Error('Both dates are needed, as YYYY-MM-DD');
  if (end < start) throw new Error('The end date lies before the start date');
  const length = { week: 7, 'two-weeks': 14, days: Math.floor(Number(days)) }[step];
  if (step !== 'month' && !(length >= 1)) throw new Error('The number of days must be at least 1');
  const startDay = new Date(start).getUTCDate();
  const boxes = [];
  for (let index = 0, boxStart = start; boxStart <= end; ++index) {
    const next = step === 'month' ? addMonths(start, index + 1, startDay) : boxStart + length * DAY_MS;
    boxes.push({ from: formatDay(boxStart), to: formatDay(Math.min(next - DAY_MS, end)) });
    if (boxes.length > 5000) throw new Error('Too many time boxes: choose a longer step');
    boxStart = next;
  }
  return boxes;
}

// A zone is 'Z' (UTC) or an offset such as '+01:00' or '-05:30'.
export function isZone(zone) {
  return zone === 'Z' || /^[+-](0\d|1[0-4]):[0-5]\d$/.test(zone);
}

// The time-range object of a box: its first day from 00:00:00.000, its last day to 23:59:59.999.
export function toTimeRange(box, zone = 'Z') {
  if (!isZone(zone)) throw new Error('Not a time zone offset: ' + zone);
  if (parseDay(box.from) === null || parseDay(box.to) === null) throw new Error('A time box needs two dates');
  if (box.to < box.from) throw new Error(`The time box ${box.from} – ${box.to} ends before it starts`);
  return { fromVal: `${box.from}T00:00:00.000${zone}`, toVal: `${box.to}T23:59:59.999${zone}` };
}

// This computer's offset on a given day, as a zone text.
export function localZone(ms = Date.now()) {
  const minutes = -new Date(ms).getTimezoneOffset();
  if (minutes === 0) return 'Z';
  const sign = minutes > 0 ? '+' : '-';
  const abs = Math.abs(minutes);
  return `${sign}${String(Math.floor(abs / 60)).padStart(2, '0')}:${String(abs % 60).padStart(2, '0')}`;
}

export function boxLabel(box) {
  const days = box.from === box.to ? box.from : `${box.from} – ${box.to}`;
  return box.title ? `${box.title} (${days})` : days;
}

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

// The ISO week of a day: {year, week}, weeks from Monday, the first holding the year's first Thursday.
export function isoWeek(ms) {
  const weekday = (new Date(ms).getUTCDay() + 6) % 7;
  const thursday = ms + (3 - weekday) * DAY_MS;
  const year = new Date(thursday).getUTCFullYear();
  return { year, week: Math.floor((thursday - Date.UTC(year, 0, 1)) / (7 * DAY_MS)) + 1 };
}

function wholeMonth(from, to) {
  const start = new Date(from);
  return start.getUTCDate() === 1 && to === Date.UTC(start.getUTCFullYear(), start.getUTCMonth() + 1, 1) - DAY_MS;
}

// Short names of the boxes for a chart's axis: a milestone's title, "W14" for a week, "Mar" for a
// calendar month, else the first day ("Mar 2"); with the year when the boxes span more than one.
export function shortBoxLabels(list) {
  const boxes = Array.isArray(list) ? list : [];
  const days = boxes.map((box) => ({ from: parseDay(box.from), to: parseDay(box.to) }));
  const years = new Set(days.flatMap(({ from, to }) => [from, to]).filter((ms) => ms !== null).map((ms) => new Date(ms).getUTCFullYear()));
  const withYear = years.size > 1;
  return boxes.map((box, i) => {
    if (box.title) return box.title;
    const { from, to } = days[i];
    if (from === null || to === null) return boxLabel(box);
    const start = new Date(from);
    if (to - from === 6 * DAY_MS && (start.getUTCDay() === 1)) {
      const { year, week } = isoWeek(from);
      return withYear ? `${year}-W${week}` : `W${week}`;
    }
    if (wholeMonth(from, to)) return `${MONTHS[start.getUTCMonth()]}${withYear ? ` ${start.getUTCFullYear()}` : ''}`;
    return `${MONTHS[start.getUTCMonth()]} ${start.getUTCDate()}${withYear ? ` ${start.getUTCFullYear()}` : ''}`;
  });
}

// Quarters as [first month, last month] of the year, months 0-based.
function quarterOf(ms) {
  const date = new Date(ms);
  const first = Math.floor(date.getUTCMonth() / 3) * 3;
  return { year: date.getUTCFullYear(), first };
}

function quarterBox(year, firstMonth) {
  return { from: formatDay(Date.UTC(year, firstMonth, 1)), to: formatDay(Date.UTC(year, firstMonth + 3, 1) - DAY_MS) };
}

export const PRESETS = {
  'last-30-days': 'the last 30 days',
  'last-90-days': 'the last 90 days',
  'this-quarter': 'this quarter',
  'last-quarter': 'last quarter',
  'this-year': 'this year',
  milestones: 'one box per milestone',
};

// The box of a calendar preset, seen from the day `today` (YYYY-MM-DD): the last n days end
// today; quarters and the year are whole calendar periods.
export function presetBox(preset, today) {
  const day = parseDay(today);
  if (day === null) throw new Error('Today must be a date as YYYY-MM-DD');
  const { year, first } = quarterOf(day);
  switch (preset) {
    case 'last-30-days': return { from: formatDay(day - 29 * DAY_MS), to: today };
    case 'last-90-days': return { from: formatDay(day - 89 * DAY_MS), to: today };
    case 'this-quarter': return quarterBox(year, first);
    case 'last-quarter': return first === 0 ? quarterBox(year - 1, 9) : quarterBox(year, first - 3);
    case 'this-year': return { from: `${String(year).padStart(4, '0')}-01-01`, to: `${String(year).padStart(4, '0')}-12-31` };
    default: throw new Error('Unknown preset: ' + preset);
  }
}

// One box per milestone, from its start to its due date, in start order; a milestone that several
// projects' logs hold (a group's) is one box. Milestones without
// both dates, or due before they start, are skipped and named. Takes the analysis' records
// (_title, _start_date, _due_date) or GitLab's (title, start_date, due_date).
export function milestoneBoxes(milestones) {
  const boxes = [];
  const skipped = [];
  for (const milestone of Array.isArray(milestones) ? milestones : []) {
    const title = milestone._title ?? milestone.title ?? '(untitled)';
    const from = String(milestone._start_date ?? milestone.start_date ?? '').slice(0, 10);
    const to = String(milestone._due_date ?? milestone.due_date ?? '').slice(0, 10);
    if (parseDay(from) === null || parseDay(to) === null) skipped.push({ title, reason: 'no start or due date' });
    else if (to < from) skipped.push({ title, reason: 'due before it starts' });
    else if (!boxes.some((box) => box.from === from && box.to === to && box.title === title)) boxes.push({ from, to, title });
  }
  boxes.sort((a, b) => (a.from === b.from ? a.to.localeCompare(b.to) : a.from.localeCompare(b.from)));
  return { boxes, skipped };
}
