// Comparing projects and time boxes: every figure of the chart data side by side across the
// projects, and as a line over the time boxes.
import { el } from './dom.js';
import { chartCard, color, durationSeconds, isNameValueList } from './charts.js';
import { durationScale } from './projectView.js';
import { countsPeople, readable } from './labels.js';
import { tableCard } from './tables.js';

// The chart-data groups, each with what its figures count.
const GROUPS = [
  ['_issue_chart_data', 'Issue states', 'issues'],
  ['_general_stats_data', 'General figures', 'issues'],
  ['_time_stats_data', 'Durations', null],
  ['_task_chart_data', 'Tasks', 'tasks'],
  ['_feature_stats_data', 'GitLab features', 'count'],
  ['_milestone_statistics_data', 'Milestone figures', 'milestones or issues'],
];
const groupNames = (durations) => GROUPS.map(([key, group]) => [key, key === '_time_stats_data' ? `${group} (${durations.unit})` : group]);
const PEOPLE_UNIT = 'people per issue';
// What the name of a figure counts, where the same name stands in two groups ("Open" issues and tasks).
const NOUNS = { 'Issue states': 'issues', Tasks: 'tasks', 'Milestone figures': 'milestones' };

const HOURS = { unit: 'hours', per: 3600 };

// Durations in one unit over every record shown: hours, or days once the longest is three days.
export function durationsOf(visuals) {
  const seconds = [];
  for (const visual of visuals) {
    const list = visual && visual._time_stats_data;
    if (isNameValueList(list)) for (const entry of list) seconds.push(durationSeconds(entry.value) ?? 0);
  }
  return durationScale(seconds);
}

const asNumber = (key, value, durations) => (key === '_time_stats_data'
  ? Math.round(((durationSeconds(value) ?? 0) / durations.per) * 100) / 100
  : Number(value));

// The figures of one chart-data record: [{group, key, name, value}], in the record's order.
export function figuresOf(visual, durations = HOURS) {
  const figures = [];
  for (const [key, group] of groupNames(durations)) {
    const list = visual && visual[key];
    if (!isNameValueList(list)) continue;
    for (const entry of list) figures.push({ group, key, name: entry.name, value: asNumber(key, entry.value, durations) });
  }
  return figures;
}

// The figure names of each group, from the first record that has them.
export function figureCatalogue(visuals, durations = HOURS) {
  const catalogue = new Map(groupNames(durations).map(([, group]) => [group, []]));
  for (const visual of visuals) {
    for (const figure of figuresOf(visual, durations)) {
      const names = catalogue.get(figure.group);
      if (!names.includes(figure.name)) names.push(figure.name);
    }
  }
  return catalogue;
}

const figureId = (group, name) => `${group}: ${name}`;

function valueTable(visuals, durations) {
  return visuals.map((visual) => new Map(figuresOf(visual, durations).map((f) => [figureId(f.group, f.name), f.value])));
}

// The unit of a group's axis.
const groupUnit = (group, durations) => (group.startsWith('Durations') ? durations.unit : GROUPS.find(([, g]) => g === group)?.[2]);

// A group's figures as datasets; the people-per-issue figures on the right-hand axis.
function groupDatasets(group, names, valuesOf) {
  return names.map((name, i) => ({
    label: readable(name), data: valuesOf(name), borderColor: color(i), backgroundColor: color(i),
    ...(group === 'General figures' && countsPeople(name) ? { yAxisID: 'people' } : {}),
  }));
}

// The axis titles of a group's chart: its unit, and people per issue where those figures stand.
function groupAxes(group, names, durations) {
  const people = group === 'General figures' && names.some(countsPeople);
  return { yTitle: groupUnit(group, durations), ...(people ? { rightAxis: { id: 'people', title: PEOPLE_UNIT } } : {}) };
}

// view: {periods, projects, visual[period][project], period, figure}
export function comparisonView(view) {
  const { periods, projects, visual } = view;
  const many = projects.length > 1;
  const over = periods.length > 1;
  if (!many && !over) return [];
  const durations = view.durations || HOURS;
  const catalogue = figureCatalogue(visual.flat(), durations);
  const short = view.shortPeriods && view.shortPeriods.length === periods.length ? view.shortPeriods : periods;
  const overTime = (plan) => chartCard({ ...plan, kind: 'line', labels: short, fullLabels: periods, xTitle: 'time box', tall: periods.length > 8 });
  const parts = [];

  const groupCards = [];
  if (many) {
    const values = valueTable(visual[view.period], durations);
    for (const [group, names] of catalogue) {
      if (!names.length) continue;
      groupCards.push(chartCard({
        title: `${group}: projects side by side`, kind: 'bar', tall: projects.length > 10,
        fileName: `compare_${group}_${periods[view.period]}`,
        labels: projects, ...groupAxes(group, names, durations),
        datasets: groupDatasets(group, names, (name) => values.map((m) => m.get(figureId(group, name)) ?? null)),
      }));
    }
  } else {
    // One project over the time boxes: every figure of a group as a line.
    const values = visual.map((row) => valueTable(row, durations)[0]);
    for (const [group, names] of catalogue) {
      if (!names.length) continue;
      groupCards.push(overTime({
        title: `${group} over the time boxes`, fileName: `over_time_${group}`, ...groupAxes(group, names, durations),
        datasets: groupDatasets(group, names, (name) => values.map((m) => m.get(figureId(group, name)) ?? null)),
      }));
    }
  }

  if (many) {
    const [group, name] = splitFigure(view.figure, catalogue);
    const id = figureId(group, name);
    const values = valueTable(visual[view.period], durations);
    const unit = group === 'General figures' && countsPeople(name) ? PEOPLE_UNIT : groupUnit(group, durations);
    parts.push(chartCard({
      title: `${readable(name)} (${group}) across projects, ${periods[view.period]}`, kind: 'bar', tall: projects.length > 10,
      fileName: `compare_${name}`, labels: projects, yTitle: unit,
      datasets: [{ label: readable(name), data: values.map((m) => m.get(id) ?? null), backgroundColor: projects.map((_, i) => color(i)) }],
    }));
    if (over) {
      const perPeriod = visual.map((row) => valueTable(row, durations));
      parts.push(overTime({
        title: `${readable(name)} (${group}) over the time boxes`, fileName: `over_time_${name}`, yTitle: unit,
        datasets: projects.map((project, p) => ({ label: project, data: perPeriod.map((row) => row[p]?.get(id) ?? null), borderColor: color(p), backgroundColor: color(p) })),
      }));
    }
  }
  parts.push(...groupCards);
  return parts;
}

function splitFigure(figure, catalogue) {
  for (const [group, names] of catalogue) {
    for (const name of names) if (figureId(group, name) === figure) return [group, name];
  }
  for (const [group, names] of catalogue) if (names.length) return [group, names[0]];
  return ['', ''];
}

// The figure picker's options, grouped; a name that stands in two groups says what it counts.
export function figureOptions(visuals, selected, durations = HOURS) {
  const catalogue = figureCatalogue(visuals, durations);
  const groupsOf = new Map();
  for (const [group, names] of catalogue) for (const name of names) groupsOf.set(readable(name), (groupsOf.get(readable(name)) || 0) + 1);
  const words = (group, name) => (groupsOf.get(readable(name)) > 1 && NOUNS[group] ? `${readable(name)} ${NOUNS[group]}` : readable(name));
  return [...catalogue].filter(([, names]) => names.length).map(([group, names]) => el('optgroup', { label: group },
    names.map((name) => el('option', { value: figureId(group, name), selected: figureId(group, name) === selected }, words(group, name)))));
}

// Whether anything happened in a period: a figure other than 0, leaving out those that describe
// the project rather than the period (its labels and milestones).
const STANDING = new Set(['_milestone_statistics_data']);
export function hasActivity(visual) {
  return figuresOf(visual).some((f) => !STANDING.has(f.key) && f.name !== 'Labels' && Number.isFinite(f.value) && f.value !== 0);
}

// All figures as one table: rows are the projects (of the chosen period) or, for one project,
// the periods.
export function comparisonTable(view) {
  const { periods, projects, visual } = view;
  const rowsByProject = projects.length > 1;
  const records = rowsByProject ? visual[view.period] : visual.map((row) => row[0]);
  const labels = rowsByProject ? projects : periods;
  const durations = view.durations || HOURS;
  const catalogue = figureCatalogue(records, durations);
  const columns = [...catalogue].flatMap(([group, names]) => names.map((name) => ({ group, name })));
  const values = valueTable(records, durations);
  const rows = records.map((_, i) => [labels[i], ...columns.map((c) => values[i].get(figureId(c.group, c.name)) ?? null)]);
  const title = rowsByProject ? `All figures, ${periods[view.period]}` : 'All figures per period';
  const twice = (name) => columns.filter((c) => c.name === name).length > 1;
  const header = columns.map((c) => (twice(c.name) ? `${readable(c.name)} (${c.group})` : readable(c.name)));
  return tableCard(title, [rowsByProject ? 'Project' : 'Period', ...header], rows, {
    fileName: rowsByProject ? `figures_${periods[view.period]}` : 'figures_per_period',
    note: `Durations in ${durations.unit}.`, className: 'wide',
  });
}
