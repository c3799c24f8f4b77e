// One project in one period: the ten charts of its chart data and its raw statistics as tables.
import { el, show } from './dom.js';
import { chartCard, color, durationSeconds, isNameValueList, isSeriesList, nameValueCard, stackedUserData } from './charts.js';
import { accessLevel, countsPeople, readable } from './labels.js';
import { heat, recordRows, tableCard } from './tables.js';

function userStackCard(title, list, fileName, unit, onPick) {
  if (!isSeriesList(list) || list.length === 0) {
    return chartCard({ title, labels: [], datasets: [], emptyText: 'No user activity in this period.' });
  }
  return chartCard({ title, kind: 'stacked', fileName, yTitle: unit, onPick, horizontal: true, perPerson: true, ...stackedUserData(list) });
}

// Which issues stand behind a user's bar segment: the issues they opened in the period for
// "opened"; their closing or comment events for "closed" and "commented on" (those bars count
// events, not issues); the assignee's for "was assigned", else those they took part in.
export function userIssueFilter(user, action) {
  if (action === 'opened') return { author: user, dateBy: 'created_at' };
  if (action === 'closed' || action === 'commented on') return { event: { action, person: user } };
  if (action === 'was assigned') return { assignee: user };
  return { participant: user };
}

// Durations in hours, or in days once the longest is three days or more.
export function durationScale(seconds) {
  const longest = Math.max(0, ...seconds);
  return longest >= 3 * 86400 ? { unit: 'days', per: 86400 } : { unit: 'hours', per: 3600 };
}

// durations: the unit of every period and project shown, so that one quantity has one unit.
function durationCard(list, fileName, durations = null) {
  if (!isNameValueList(list)) return chartCard({ title: 'Durations', labels: [], datasets: [] });
  const seconds = list.map((e) => durationSeconds(e.value) ?? 0);
  const { unit, per } = durations || durationScale(seconds);
  return chartCard({
    title: 'Durations', kind: 'bar', fileName, yTitle: unit,
    labels: list.map((e) => readable(e.name)),
    keys: list.map((e) => e.name),
    datasets: [{ label: unit, data: seconds.map((s) => Math.round((s / per) * 100) / 100), backgroundColor: color(0) }],
    note: 'Each duration text gives only its largest unit.',
  });
}

// Issue counts on the left axis, the participants per issue on one of their own.
function generalFiguresCard(list, fileName) {
  if (!isNameValueList(list) || !list.some((e) => countsPeople(e.name))) {
    return nameValueCard('General figures', list, 'bar', { fileName, unit: 'issues' });
  }
  const values = (people) => list.map((e) => (countsPeople(e.name) === people ? Number(e.value) : null));
  return chartCard({
    title: 'General figures', kind: 'bar', fileName, horizontal: false, everyLabel: true, yTitle: 'issues',
    labels: list.map((e) => readable(e.name)), keys: list.map((e) => e.name),
    datasets: [{ label: 'issues', data: values(false), backgroundColor: color(0), skipNull: true },
      { label: 'people per issue', data: values(true), backgroundColor: color(1), yAxisID: 'people', skipNull: true }],
    rightAxis: { id: 'people', title: 'people per issue' }, legend: false,
  });
}

// The chart containers of one chart-data record, in the record's order. With showIssues(filters),
// a click on a per-user bar opens the issues behind it.
export function projectCharts(visual, prefix, showIssues = null, durations = null) {
  const v = visual || {};
  const participation = v._participation_stats_data;
  const userPick = showIssues && (({ key, series }) => showIssues(userIssueFilter(key, series)));
  const participantPick = showIssues && (({ key }) => showIssues({ participant: key }));
  return [
    nameValueCard('Issue states', v._issue_chart_data, 'pie', { fileName: prefix + '_issue_states', figureUnit: 'issues' }),
    generalFiguresCard(v._general_stats_data, prefix + '_general_figures'),
    durationCard(v._time_stats_data, prefix + '_durations', durations),
    nameValueCard('Tasks', v._task_chart_data, 'pie', { fileName: prefix + '_tasks', figureUnit: 'tasks' }),
    nameValueCard('GitLab features', v._feature_stats_data, 'bar', { fileName: prefix + '_features', unit: 'count' }),
    Array.isArray(participation) && participation.length
      ? nameValueCard('Participation (issues per person)', participation, 'bar', { fileName: prefix + '_participation', horizontal: true, perPerson: true, unit: 'issues', onPick: participantPick })
      : chartCard({ title: 'Participation (issues per person)', labels: [], datasets: [], emptyText: 'No issues, so no participants.' }),
    userStackCard('Opened, closed, commented per user', v._statistic_open_closed_comment, prefix + '_open_closed_comment', 'issues', userPick),
    userStackCard('Commits per user', v._statistic_pushed_commit, prefix + '_pushed_commit', 'commits'),
    userStackCard('Assigned, unassigned, mentioned per user', v._statistic_assignment_mentioned, prefix + '_assignment_mentioned', 'issues', userPick),
    nameValueCard('Milestone figures', v._milestone_statistics_data, 'bar', { fileName: prefix + '_milestones', unit: 'milestones or issues' }),
  ];
}

function branchTable(info, prefix) {
  const branches = info && info._branch_information;
  return tableCard('Branch figures', ['Figure', 'Value'], recordRows(branches), {
    fileName: prefix + '_branches', note: branches ? null : 'No branch figures: the period holds no issues.',
  });
}

// Commits per user and branch: users down, branches across, darker is more.
function userBranchTable(info, prefix) {
  const entries = (info && info._user_branch_commit_stat) || [];
  const branches = [];
  for (const entry of entries) for (const b of entry.branches || []) if (!branches.includes(b.branch_name)) branches.push(b.branch_name);
  const max = Math.max(0, ...entries.flatMap((e) => (e.branches || []).map((b) => b.commits)));
  const rows = entries.map((entry) => {
    const counts = new Map((entry.branches || []).map((b) => [b.branch_name, b.commits]));
    return [entry.user, ...branches.map((name) => {
      const value = counts.get(name) ?? 0;
      return { value, style: heat(value, max), title: `${entry.user} on ${name}: ${value}` };
    })];
  });
  return tableCard('Commits per user and branch', ['User', ...branches], rows, { fileName: prefix + '_user_branch_commits', className: 'heat' });
}

function membersTable(info, prefix) {
  const members = Array.isArray(info && info._members) ? info._members : [];
  const others = Array.isArray(info && info._other_members_found) ? info._other_members_found : [];
  const card = tableCard('Members', ['Name', 'Username', 'State', 'Access level'],
    members.map((m) => [m.name, m.username, m.state, { value: m.access_level, text: accessLevel(m.access_level), title: `access level ${m.access_level}` }]),
    { fileName: prefix + '_members' });
  if (others.length) card.append(el('p', { class: 'hint' }, 'Mentioned but not members: ', others.join(', ')));
  return card;
}

function milestonesTable(raw, prefix) {
  const milestones = Array.isArray(raw._milestones) ? raw._milestones : [];
  return tableCard('Milestones', ['Title', 'State', 'Start', 'Due', 'Issues', 'Updated'],
    milestones.map((m) => [m._title, m._state, m._start_date, m._due_date, m._assigend_issues, m._updated_at]),
    { fileName: prefix + '_milestones' });
}

const HOUR_KEYS = ['_median_closing_hours', '_mean_closing_hours', '_median_assignment_hours', '_mean_assignment_hours'];

// The raw statistics of one project and period as tables.
export function projectTables(raw, prefix) {
  const r = raw || {};
  const info = r._general_project_info || {};
  const general = [
    ...recordRows(info, ['_project_name']),
    // The hours beside the duration texts are for the tidy table, not for reading here.
    ...recordRows(r._project_time_infos, ['_project_name', ...HOUR_KEYS]),
    ...recordRows(r._used_features, ['_project_name']),
  ];
  return [
    tableCard('General information', ['Figure', 'Value'], general, {
      fileName: prefix + '_general', note: 'Issues with time logged counts issues, not hours; working time is not measured.',
    }),
    branchTable(info, prefix),
    tableCard('Milestone statistics', ['Figure', 'Value'], recordRows(r._milestone_statistics), {
      fileName: prefix + '_milestone_statistics', note: r._milestone_statistics ? null : 'No milestone statistics for this period.',
    }),
    userBranchTable(info, prefix),
    membersTable(info, prefix),
    milestonesTable(r, prefix),
  ];
}

export function projectSummary(raw) {
  const info = (raw && raw._general_project_info) || {};
  const features = (raw && raw._used_features) || {};
  return `${show(info._total_issues)} issues (${show(info._open_issues)} open), ${show(features._total_commits)} commits, ${show(features._merge_requests)} merge requests`;
}
