// The view as the page's address fragment, "#view:" and then query-style pairs: what was analysed
// (scope, whole history or time boxes), where the results are (period, project, figure to compare)
// and the issue explorer's project and filters. It holds no token, ticket or session key.

export const FRAGMENT_START = '#view:';
export const SCOPES = ['project', 'group', 'list'];
export const ANALYSES = ['whole', 'boxes'];
export const FILTERS = ['label', 'milestone', 'assignee', 'author', 'participant', 'state', 'type', 'from', 'to', 'dateBy'];
const DATE_BY = ['updated_at', 'created_at', 'closed_at'];
const DAY = /^\d{4}-\d{2}-\d{2}$/;

const index = (text) => (/^(0|[1-9]\d{0,5})$/.test(text ?? '') ? Number(text) : null);
const gitlabId = (text) => (/^[1-9]\d{0,18}$/.test(text ?? '') ? text : null);

// {scope, analysis, period, project, figure, issues, filters}: members left out are not part of it.
export function viewToFragment(view) {
  const pairs = new URLSearchParams();
  const put = (key, value) => { if (value !== undefined && value !== null && value !== '') pairs.set(key, String(value)); };
  put('scope', view.scope);
  put('analysis', view.analysis);
  put('period', view.period);
  put('project', view.project);
  put('figure', view.figure);
  put('issues', view.issues);
  for (const name of FILTERS) {
    const value = view.filters?.[name];
    if (name === 'dateBy' && value === 'updated_at') continue; // the default
    put(name, value);
  }
  return FRAGMENT_START + pairs.toString();
}

// The view a fragment names, every value checked; null for other fragments (the page's own anchors).
export function viewOfFragment(hash) {
  if (typeof hash !== 'string' || !hash.startsWith(FRAGMENT_START)) return null;
  const pairs = new URLSearchParams(hash.slice(FRAGMENT_START.length));
  const view = {};
  const scope = pairs.get('scope');
  if (SCOPES.includes(scope)) view.scope = scope;
  const analysis = pairs.get('analysis');
  if (ANALYSES.includes(analysis)) view.analysis = analysis;
  for (const key of ['period', 'project']) {
    const value = index(pairs.get(key));
    if (value !== null) view[key] = value;
  }
  const figure = pairs.get('figure');
  if (figure && figure.length <= 200) view.figure = figure;
  const issues = gitlabId(pairs.get('issues'));
  if (issues) {
    view.issues = issues;
    view.filters = {};
    for (const name of FILTERS) {
      const value = pairs.get(name);
      if (value === null || value.length > 500) continue;
      if ((name === 'from' || name === 'to') && !DAY.test(value)) continue;
      if (name === 'dateBy' && !DATE_BY.includes(value)) continue;
      view.filters[name] = value;
    }
  }
  return view;
}
