// The local repositories of a single-project analysis, for one period: the git and the wiki
// folder's figures and charts, the authors, and the gitinspector reports as trees.
import { el, show } from './dom.js';
import { chartCard, dailyData, drawOnOpen, isSeriesList, nameValueCard, seriesData } from './charts.js';
import { counted, readable } from './labels.js';
import { recordRows, tableCard } from './tables.js';

const NO_REPORT = 'No gitinspector figures: the report holds an exception.';

// Per-day series on a day axis.
function dailyCard(title, list, fileName, yTitle) {
  if (!isSeriesList(list)) return chartCard({ title, labels: [], datasets: [] });
  return chartCard({ title, kind: 'days', fileName, yTitle, ...dailyData(list) });
}

// Series entries over a category (Insertions / Deletions per author) as grouped bars.
function groupedCard(title, list, fileName, emptyText) {
  if (!isSeriesList(list)) return chartCard({ title, labels: [], datasets: [], emptyText });
  const data = seriesData(list);
  data.datasets.forEach((d) => { d.label = readable(d.label); });
  return chartCard({ title, kind: 'bar', fileName, yTitle: 'lines', horizontal: true, perPerson: true, ...data });
}

const BELOW_ZERO = "Below zero: the git folder is not this project's clone.";
const NOT_THE_CLONE = "The chosen git folder is not this project's clone: none of its remotes names the project's repository, so these figures describe another history and can even fall below zero.";

function optionalPie(title, value, fileName, wiki, foreign = false) {
  if (value === null || value === undefined) {
    return wiki ? null : chartCard({ title, labels: [], datasets: [], emptyText: NO_REPORT });
  }
  const negative = Array.isArray(value) && value.some((e) => Number(e?.value) < 0);
  return nameValueCard(title, value, 'pie', { fileName, note: foreign && negative ? BELOW_ZERO : undefined });
}

// Manual merges are what is left of GitLab's total once the local kinds are taken away; below
// zero, the commits cannot be split that way. The raw figure stays for the tables and downloads.
export function unsplitCommits(stats) {
  const manual = Number(stats?._manual_merges);
  if (!(manual < 0)) return null;
  const commits = Number(stats._coding_related) + Number(stats._only_files);
  const merged = Number(stats._merged_mrs);
  return `cannot be split: the local history holds more commits than GitLab's total (${commits + merged} local: ${commits} commits and ${merged} merged merge requests; ${stats._total_commits} on the server)`;
}

// The kinds of commits as slices; without the manual merges when they cannot be split off.
function commitKindsCard(stats, prefix, foreign) {
  const unsplit = unsplitCommits(stats);
  if (!unsplit) return optionalPie('Kinds of commits', stats._commit_pi_chart_data, prefix + '_commit_kinds', false, foreign);
  const kinds = (stats._commit_pi_chart_data || []).filter((e) => e.name !== 'Manual merges');
  return nameValueCard('Kinds of commits', kinds, 'pie', {
    fileName: prefix + '_commit_kinds', note: `Manual merges ${unsplit}, so they are left out.${foreign ? ` ${BELOW_ZERO}` : ''}`,
  });
}

const CODING_RELATED_NOTE = 'Coding related: commits that change lines. The per-author chart counts gitinspector\'s commits touching the file types in use, so the two differ.';

function repoFigures(stats, prefix, foreign, wiki) {
  const unsplit = unsplitCommits(stats);
  // A wiki's commits are not split into kinds: the payload holds 0 for each.
  const figures = wiki ? [['Total commits', stats._total_commits]] : [
    ['Total commits', stats._total_commits], ['Coding related', stats._coding_related],
    ['Binary file commits', stats._only_files], ['Merged merge requests', stats._merged_mrs],
    ['Manual merges', unsplit ? { value: stats._manual_merges, text: el('span', { class: 'long-text' }, unsplit), title: `${stats._manual_merges}, as computed` } : stats._manual_merges],
  ];
  const note = wiki ? "A wiki's commits are not split into kinds." : [CODING_RELATED_NOTE, foreign && figures.some(([, v]) => Number(v?.value ?? v) < 0) ? BELOW_ZERO : null].filter(Boolean).join(' ');
  return [
    tableCard('Commit figures', ['Figure', 'Value'], figures, { fileName: prefix + '_commit_figures', note }),
    tableCard('Insertions and deletions', ['Figure', 'Value'], recordRows(stats._insert_delete_stat), { fileName: prefix + '_insertions_deletions' }),
    tableCard('Commits per day', ['Figure', 'Value'], recordRows(stats._commit_stat), { fileName: prefix + '_commit_stat' }),
  ];
}

function repoCharts(stats, prefix, wiki, foreign) {
  return [
    dailyCard('Commits per day', stats._commit_line_chart_data, prefix + '_commits_per_day', 'commits'),
    dailyCard('Changes per day', stats._changes_line_chart_data, prefix + '_changes_per_day', 'lines or files'),
    wiki ? null : commitKindsCard(stats, prefix, foreign),
    optionalPie('Inserted lines: coding related and others', stats._insertions_coding_related_pi_chart, prefix + '_insertions_coding', wiki, foreign),
    optionalPie('Deleted lines: coding related and others', stats._deletions_coding_related_pi_chart, prefix + '_deletions_coding', wiki, foreign),
    optionalPie('All insertions and deletions', stats._inserts_and_deltions_total_data, prefix + '_total_changes', wiki, foreign),
    optionalPie('Coding-related insertions and deletions', stats._inserts_and_deltions_coding_related_data, prefix + '_coding_changes', wiki, foreign),
  ].filter(Boolean);
}

function groupCharts(group, prefix) {
  if (!group) return [];
  return [
    nameValueCard('Commits per author', group._pi_group_chart_total_commits, 'pie', { fileName: prefix + '_author_commits', unit: 'commits' }),
    groupedCard('Insertions and deletions per author', group._total_insert_deletions_group_bar_chart, prefix + '_author_changes'),
    group._pi_group_chart_coding_related_commits
      ? nameValueCard('Coding-related commits per author', group._pi_group_chart_coding_related_commits, 'pie', {
        fileName: prefix + '_author_coding_commits', figureUnit: 'commits',
        note: `gitinspector's count: ${group._pi_group_chart_coding_related_commits.reduce((sum, e) => sum + Number(e.value || 0), 0)} commits touching the file types in use.`,
      })
      : chartCard({ title: 'Coding-related commits per author', labels: [], datasets: [], emptyText: NO_REPORT }),
    groupedCard('Coding-related insertions and deletions per author', group._coding_related_insert_deletions_group_bar_chart, prefix + '_author_coding_changes', NO_REPORT),
    group._survived_pi_chart
      ? nameValueCard('Surviving rows per author', group._survived_pi_chart, 'pie', { fileName: prefix + '_surviving_rows', figureUnit: 'rows' })
      : chartCard({ title: 'Surviving rows per author', labels: [], datasets: [], emptyText: NO_REPORT }),
  ];
}

function fileTypes(group) {
  if (!group) return null;
  const text = (value) => (value ? value.trim() : 'not known (no report)');
  return el('dl', { class: 'file-types' },
    el('dt', {}, 'File types in use'), el('dd', {}, text(group._used_file_types)),
    el('dt', {}, 'All file types'), el('dd', {}, text(group._total_file_types)));
}

function authorCard(user, prefix) {
  const name = user._user_name || 'unknown author';
  const counts = [
    ['Total commits', user._total_commits], ['Coding related', user._coding_related],
    ['Binary file commits', user._binary_files], ['Merges', user._merges],
  ];
  const filePrefix = `${prefix}_${name}`;
  return drawOnOpen(el('details', { class: 'author', dataset: { author: name } },
    el('summary', {}, el('strong', {}, name), ` — ${counted(show(user._total_commits), 'commit')}`),
    el('div', { class: 'author-body' },
      el('div', { class: 'tables' },
        tableCard('Commits', ['Figure', 'Value'], counts, { fileName: filePrefix + '_commits' }),
        tableCard('Insertions and deletions', ['Figure', 'Value'], recordRows(user._insert_deletions_stat), { fileName: filePrefix + '_changes' }),
        tableCard('Commits per day', ['Figure', 'Value'], recordRows(user._commit_stat), { fileName: filePrefix + '_commit_stat' })),
      el('div', { class: 'charts' },
        dailyCard('Commits per day', user._commit_line_chart_data, filePrefix + '_commits_per_day', 'commits'),
        dailyCard('Changes per day', user._changes_line_chart_data, filePrefix + '_changes_per_day', 'lines or files')))));
}

// Any JSON value as nested <details>, for the gitinspector report.
export function jsonTree(value, label, depth = 0) {
  if (value === null || typeof value !== 'object') {
    return el('li', {}, el('span', { class: 'tree-key' }, label), ': ', el('span', { class: 'tree-value' }, show(value)));
  }
  const entries = Array.isArray(value) ? value.map((v, i) => [String(i + 1), v]) : Object.entries(value);
  const shown = entries.slice(0, 500);
  const details = el('details', { open: depth < 2 },
    el('summary', {}, el('span', { class: 'tree-key' }, label), ` (${Array.isArray(value) ? entries.length + ' entries' : entries.length + ' keys'})`),
    el('ul', {}, shown.map(([key, child]) => (child !== null && typeof child === 'object' ? el('li', {}, jsonTree(child, key, depth + 1)) : jsonTree(child, key, depth + 1))),
      entries.length > shown.length ? el('li', { class: 'hint' }, `… ${entries.length - shown.length} more`) : null));
  return depth === 0 ? el('div', { class: 'json-tree' }, details) : details;
}

// One repository (git or wiki) of one period.
function repositoryBlock({ title, stats, users, group, report, wiki, prefix, foreign = false }) {
  const block = el('section', { class: 'repository', dataset: { repository: wiki ? 'wiki' : 'git' } }, el('h3', {}, title));
  if (foreign) block.append(el('p', { class: 'origin-note', role: 'note' }, NOT_THE_CLONE));
  if (!stats) {
    block.append(el('p', { class: 'empty-note' }, 'No payload for this period.'));
    return block;
  }
  block.append(
    el('div', { class: 'tables' }, repoFigures(stats, prefix, foreign, wiki)),
    el('div', { class: 'charts' }, repoCharts(stats, prefix, wiki, foreign)),
    el('h4', {}, 'Authors side by side'),
    el('div', { class: 'charts' }, groupCharts(group, prefix)),
    fileTypes(group),
    el('h4', {}, `Authors (${(users || []).length})`),
    (users || []).length ? el('div', { class: 'authors' }, users.map((user) => authorCard(user, prefix))) : el('p', { class: 'empty-note' }, 'No author committed in this period.'),
  );
  if (report) {
    block.append(el('h4', {}, 'gitinspector report'), jsonTree(report, 'report'));
  }
  return block;
}

// data: the two single-project callbacks' lists; index: the period.
export function repositoryView(data, index, prefix, { gitIsClone = null } = {}) {
  const at = (list) => (Array.isArray(list) ? list[index] : undefined);
  const parts = [];
  const wikiPages = at(data.wikiPageCounts);
  if (wikiPages !== undefined) parts.push(el('p', { class: 'wiki-pages' }, 'Wiki pages on GitLab: ', el('strong', {}, show(wikiPages))));
  const git = at(data.gitStatistics);
  const wiki = at(data.wikiStatistics);
  if (git || at(data.gitReports)) {
    parts.push(repositoryBlock({ title: 'Git repository', stats: git, users: at(data.gitUsers), group: at(data.gitGroups), report: at(data.gitReports), wiki: false, prefix: prefix + '_git', foreign: gitIsClone === false }));
  }
  if (wiki || at(data.wikiReports)) {
    parts.push(repositoryBlock({ title: 'Wiki repository', stats: wiki, users: at(data.wikiUsers), group: at(data.wikiGroups), report: at(data.wikiReports), wiki: true, prefix: prefix + '_wiki' }));
  }
  if (!git && !wiki && !at(data.gitReports) && !at(data.wikiReports)) {
    parts.push(el('p', { class: 'hint' }, 'No git or wiki folder was chosen for this analysis, so there are no repository figures.'));
  }
  return parts;
}

