// The words a person reads for the analysis' keys and figure names. The raw key stays at hand
// (tooltips, downloads); figures the analysis never fills are left out.

const WORDS = {
  // general project information
  _avg_decr_length: 'Average description length (characters)',
  _are_still_assigned: 'Still assigned',
  _issues_of_milestones: 'Issues in milestones',
  _median_participation: 'Median participants per issue',
  _mean_participation: 'Mean participants per issue',
  // time infos
  _median_closing_time: 'Median time to close',
  _mean_closing_time: 'Mean time to close',
  _median_assignment_time: 'Median time to first assignment',
  _mean_assignment_time: 'Mean time to first assignment',
  _median_working_time: 'Median working time',
  _mean_working_time: 'Mean working time',
  // features
  _time_spent: 'Issues with time logged',
  _changed_time_estimate: 'Time estimate changed (entries)',
  _issue_commit_referencing: 'Commits referencing issues',
  _issue_cross_referencing: 'Issues referencing issues',
  // milestones
  _number_of_milestones: 'Milestones',
  _with_planed_start: 'With planned start',
  _without_planed_start: 'Without planned start',
  _with_planed_end: 'With planned end',
  _without_planed_end: 'Without planned end',
  // chart-data names
  'With Planed Start': 'With planned start',
  'Without Planed Start': 'Without planned start',
  'With Planed End': 'With planned end',
  'Without Planed End': 'Without planned end',
  'Median closing': 'Median time to close',
  'Mean Closing': 'Mean time to close',
  'Median 1. Assignment': 'Median time to first assignment',
  'Mean 1. Assignment': 'Mean time to first assignment',
  'Time spent': 'Issues with time logged',
  'Total Merge requests': 'Merge requests',
  'Merged Merge requests': 'Merged merge requests',
  'Merged Merge Requests': 'Merged merge requests',
  'Binary file commit': 'Binary file commits',
  active: 'Active',
  closed: 'Closed',
  // issue table columns and states
  iid: 'Issue',
  title: 'Title',
  state: 'State',
  author: 'Author',
  assignee: 'Assignee',
  labels: 'Labels',
  milestone: 'Milestone',
  participants: 'Participants',
  created_at: 'Opened',
  updated_at: 'Last changed',
  closed_at: 'Closed on',
  hours_to_close: 'Time to close (hours)',
  hours_to_first_assignment: 'Time to first assignment (hours)',
  notes_count: 'Comments',
  web_url: 'Address on the server',
  opened: 'Open',
  // repository series
  changed_files: 'changed files',
  insertions: 'inserted lines',
  deletions: 'deleted lines',
};

// Always 0 (or "0 second(s)") in the analysis' output: shown as a fact it would mislead.
const NEVER_FILLED = new Set(['_avg_title_length', '_median_working_time', '_mean_working_time']);

export const isShownKey = (key) => !NEVER_FILLED.has(key);

// The general figures that count people per issue, not issues: on an axis of their own.
export const countsPeople = (name) => /participants/i.test(String(name));

// "_merge_requests_merged" -> "Merge requests merged"
function spelledOut(key) {
  const words = String(key).replace(/^_+/, '').replace(/_/g, ' ');
  return words.charAt(0).toUpperCase() + words.slice(1);
}

export function readable(key) {
  return WORDS[key] ?? (/^_|_/.test(key) ? spelledOut(key) : String(key));
}

// "1 commit", "3 commits"
export function counted(count, one, many = one + 's') {
  return `${count} ${Number(count) === 1 ? one : many}`;
}

const ACCESS_LEVELS = { 0: 'No access', 5: 'Minimal access', 10: 'Guest', 20: 'Reporter', 30: 'Developer', 40: 'Maintainer', 50: 'Owner', 60: 'Admin' };

export function accessLevel(level) {
  return ACCESS_LEVELS[level] ?? (level === null || level === undefined ? '—' : `Level ${level}`);
}
