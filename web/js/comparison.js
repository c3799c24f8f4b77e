// Comparing projects and time boxes: every figure of the chart data side by side across the
// projects, and as a line over the time boxes.
import { el } from './dom.js';
import { chartCard, color, durationSeconds, isNameValueList } from './charts.js';
import { readable } from './labels.js';
import { tableCard } from './tables.js';

const GROUPS = [
  ['_issue_chart_data', 'Issue states'],
  ['_general_stats_data', 'General figures'],
  ['_time_stats_data', 'Durations (hours)'],
  ['_task_chart_data', 'Tasks'],
  ['_feature_stats_data', 'GitLab features'],
  ['_milestone_statistics_data', 'Milestone figures'],
];

const asNumber = (key, value) => (key === '_time_stats_data'
  ? Math.round(((durationSeconds(value) ?? 0) / 3600) * 100) / 100
  : Number(value));

// The figures of one chart-data record: [{group, key, name, value}], in the record's order.
export function figuresOf(visual) {
  const figures = [];
  for (const [key, group] of GROUPS) {
    const list = visual && visual[key];
    if (!isNameValueList(list)) continue;
    for (const entry of list) figures.push({ group, key, name: entry.name, value: asNumber(key, entry.value) });
  }
  return figures;
}

// The figure names of each group, from the first record that has them.
export function figureCatalogue(visuals) {
  const catalogue = new Map(GROUPS.map(([, group]) => [group, []]));
  for (const visual of visuals) {
    for (const figure of figuresOf(visual)) {
      const names = catalogue.get(figure.group);
      if (!names.includes(figure.name)) names.push(figure.name);
    }
  }
  return catalogue;
}

const figureId = (group, name) => `${group}: ${name}`;

function valueTable(visuals) {
  return visuals.map((visual) => new Map(figuresOf(visual).map((f) => [figureId(f.group, f.name), f.value])));
}

// view: {periods, projects, visual[period][project], period, figure}
export function comparisonView(view) {
  const { periods, projects, visual } = view;
  const many = projects.length > 1;
  const over = periods.length > 1;
  if (!many && !over) return [];
  const catalogue = figureCatalogue(visual.flat());
  const parts = [];

  const groupCards = [];
  if (many) {
    const values = valueTable(visual[view.period]);
    for (const [group, names] of catalogue) {
      if (!names.length) continue;
      groupCards.push(chartCard({
        title: `${group}: projects side by side`, kind: 'bar', tall: projects.length > 10,
        fileName: `compare_${group}_${periods[view.period]}`,
        labels: projects,
        datasets: names.map((name, i) => ({ label: readable(name), data: values.map((m) => m.get(figureId(group, name)) ?? null), backgroundColor: color(i) })),
      }));
    }
  } else {
    // One project over the time boxes: every figure of a group as a line.
    const values = visual.map((row) => valueTable(row)[0]);
    for (const [group, names] of catalogue) {
      if (!names.length) continue;
      groupCards.push(chartCard({
        title: `${group} over the time boxes`, kind: 'line', fileName: `over_time_${group}`,
        labels: periods,
        datasets: names.map((name, i) => ({ label: readable(name), data: values.map((m) => m.get(figureId(group, name)) ?? null), borderColor: color(i), backgroundColor: color(i) })),
      }));
    }
  }

  if (many) {
    const [group, name] = splitFigure(view.figure, catalogue);
    const id = figureId(group, name);
    const values = valueTable(visual[view.period]);
    parts.push(chartCard({
      title: `${readable(name)} (${group}) across projects, ${periods[view.period]}`, kind: 'bar', tall: projects.length > 10,
      fileName: `compare_${name}`, labels: projects,
      datasets: [{ label: readable(name), data: values.map((m) => m.get(id) ?? null), backgroundColor: projects.map((_, i) => color(i)) }],
    }));
    if (over) {
      const perPeriod = visual.map((row) => valueTable(row));
      parts.push(chartCard({
        title: `${readable(name)} (${group}) over the time boxes`, kind: 'line', fileName: `over_time_${name}`,
        labels: periods,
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

// The figure picker's options, grouped.
export function figureOptions(visuals, selected) {
  const catalogue = figureCatalogue(visuals);
  return [...catalogue].filter(([, names]) => names.length).map(([group, names]) => el('optgroup', { label: group },
    names.map((name) => el('option', { value: figureId(group, name), selected: figureId(group, name) === selected }, readable(name)))));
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
  const catalogue = figureCatalogue(records);
  const columns = [...catalogue].flatMap(([group, names]) => names.map((name) => ({ group, name })));
  const values = valueTable(records);
  const rows = records.map((_, i) => [labels[i], ...columns.map((c) => values[i].get(figureId(c.group, c.name)) ?? null)]);
  const title = rowsByProject ? `All figures, ${periods[view.period]}` : 'All figures per period';
  const twice = (name) => columns.filter((c) => c.name === name).length > 1;
  const header = columns.map((c) => (twice(c.name) ? `${readable(c.name)} (${c.group})` : readable(c.name)));
  return tableCard(title, [rowsByProject ? 'Project' : 'Period', ...header], rows, {
    fileName: rowsByProject ? `figures_${periods[view.period]}` : 'figures_per_period',
    note: 'Durations in hours.', className: 'wide',
  });
}
