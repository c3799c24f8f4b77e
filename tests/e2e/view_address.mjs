// The view in the page's address and the study file, as pure functions in node: what survives a
// round trip, what a hand-made or hostile address leaves out, and the study's faults by name.
import assert from 'node:assert/strict';
import { viewOfFragment, viewToFragment } from '../../web/js/viewFragment.js';
import { parseStudy, studyText } from '../../web/js/study.js';

const view = {
  scope: 'group', analysis: 'boxes', period: 2, project: 1, figure: 'Closed issues & more',
  issues: '101', filters: { label: 'priority::high', milestone: '2026 Q1', state: 'opened', from: '2026-01-01', to: '2026-03-31', dateBy: 'created_at', author: '' },
};
const fragment = viewToFragment(view);
assert.ok(fragment.startsWith('#view:'));
const { author, ...kept } = view.filters;
assert.deepEqual(viewOfFragment(fragment), { ...view, filters: kept });
assert.equal(viewOfFragment(viewToFragment({ scope: 'project', filters: { dateBy: 'updated_at' } })).scope, 'project');
assert.doesNotMatch(viewToFragment({ ...view, ticket: 'f'.repeat(32), token: 'glpat-x' }), /ticket|token|glpat/);

const FRAGMENTS = [
  // fragment, expected view
  ['#results', null], // the page's own anchors are no view
  ['', null],
  ['#view:', {}],
  ['#view:scope=everything&analysis=all&period=-1&project=1e3', {}],
  ['#view:period=0&project=12', { period: 0, project: 12 }],
  ['#view:label=bug', {}], // filters without the explorer's project mean nothing
  ['#view:issues=0&label=bug', {}],
  ['#view:issues=7&from=yesterday&to=2026-02-30x&dateBy=mood&label=bug', { issues: '7', filters: { label: 'bug' } }],
  [`#view:figure=${'x'.repeat(201)}`, {}],
];
for (const [hash, expected] of FRAGMENTS) assert.deepEqual(viewOfFragment(hash), expected, hash);

// A study opens as saved; defaults fill what it leaves out.
const study = {
  server: 'http://127.0.0.1:4/', scope: { kind: 'list', projects: [{ url: 'https://gitlab.example.com', projectId: 7, name: 'alpha' }] },
  boxes: [{ from: '2026-01-01', to: '2026-03-31', title: '2026 Q1' }], settings: { period: 'boxes', zone: '+01:00', branchAnalysis: 'most', pseudonyms: true },
};
const opened = parseStudy(studyText(study));
assert.deepEqual(opened.scope.projects, [{ url: 'https://gitlab.example.com/', projectId: '7', name: 'alpha' }]);
assert.deepEqual(opened.settings, study.settings);
assert.deepEqual(parseStudy(JSON.stringify({ format: 'quarvex-study', version: 1, server: 'https://g.example/', scope: { kind: 'group', groupId: '31' } })).settings,
  { period: 'whole', zone: 'Z', branchAnalysis: 'default', pseudonyms: false });

const base = { format: 'quarvex-study', version: 1, server: 'https://g.example/', scope: { kind: 'project', projectId: '101' } };
const FAULTS = [
  // file text, the message it must give
  ['{"format": ', /The file is not JSON/],
  ['[]', /no Quarvex study/],
  [{ ...base, format: 'other' }, /no Quarvex study/],
  [{ ...base, version: 2 }, /version 2; this Quarvex reads version 1/],
  [{ ...base, server: 'javascript:alert(1)' }, /The server must be an http or https address/],
  [{ ...base, server: 'https://me:secret@g.example/' }, /without a user name/],
  [{ ...base, scope: undefined }, /names no scope/],
  [{ ...base, scope: { kind: 'everything' } }, /kind must be "project", "group" or "list"/],
  [{ ...base, scope: { kind: 'project', projectId: '0' } }, /The project id must be a whole number from 1 up, got "0"/],
  [{ ...base, scope: { kind: 'list', projects: [] } }, /project list of the study is empty/],
  [{ ...base, scope: { kind: 'list', projects: [{ url: 'https://g.example/', projectId: 'x' }] } }, /id of project 1 of the list/],
  [{ ...base, boxes: [{ from: '2026-01-01', to: '2026-01-31' }, { from: '2026-02-30', to: '2026-03-01' }] }, /Time box 2 needs "from" and "to"/],
  [{ ...base, boxes: [{ from: '2026-02-02', to: '2026-02-01' }] }, /Time box 1 \(2026-02-02 – 2026-02-01\) ends before it starts/],
  [{ ...base, settings: { period: 'boxes' } }, /each time box but has none/],
  [{ ...base, settings: { zone: 'Europe/Paris' } }, /time zone must be/],
  [{ ...base, settings: { branchAnalysis: 'newest' } }, /branch analysis must be/],
  [{ ...base, settings: { pseudonyms: 'yes' } }, /"pseudonyms" must be true or false/],
];
for (const [file, message] of FAULTS) {
  const text = typeof file === 'string' ? file : JSON.stringify(file);
  assert.throws(() => parseStudy(text), message, text);
}
assert.throws(() => studyText({ ...study, server: 'ftp://x/' }), /The server must be/);
console.log('view address and study: ok');
