// A study file (.quarvex-study.json): the server, the scope, the time boxes and the settings of an
// analysis, to run it again later or elsewhere. Checked whole when opened; every fault is named.
import { isZone, parseDay } from './timeBoxes.js';

export const STUDY_FORMAT = 'quarvex-study';
export const STUDY_VERSION = 1;
export const STUDY_SUFFIX = '.quarvex-study.json';
const BRANCH_ANALYSES = ['most', 'latest', 'default'];
const PERIODS = ['whole', 'boxes'];

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const shown = (value) => (JSON.stringify(value) ?? String(value)).slice(0, 80);

function fail(message) {
  throw new Error(message);
}

function checkedServer(value, what) {
  let url = null;
  try {
    url = typeof value === 'string' ? new URL(value) : null;
  } catch {
    url = null;
  }
  if (!url || !['http:', 'https:'].includes(url.protocol) || url.username || url.password) {
    fail(`${what} must be an http or https address without a user name, got ${shown(value)}`);
  }
  return value.endsWith('/') ? value : value + '/';
}

function checkedId(value, what) {
  const text = typeof value === 'number' && Number.isSafeInteger(value) ? String(value) : value;
  if (typeof text !== 'string' || !/^[1-9]\d{0,18}$/.test(text)) fail(`${what} must be a whole number from 1 up, got ${shown(value)}`);
  return text;
}

const checkedName = (value) => (typeof value === 'string' ? value.slice(0, 200) : '');

function checkedScope(scope) {
  if (!isObject(scope)) fail('The study names no scope: "scope" must be an object with a "kind"');
  if (scope.kind === 'project') return { kind: 'project', projectId: checkedId(scope.projectId, 'The project id'), name: checkedName(scope.name) };
  if (scope.kind === 'group') return { kind: 'group', groupId: checkedId(scope.groupId, 'The group id'), name: checkedName(scope.name) };
  if (scope.kind !== 'list') fail(`The scope's kind must be "project", "group" or "list", got ${shown(scope.kind)}`);
  if (!Array.isArray(scope.projects) || scope.projects.length === 0) fail('The project list of the study is empty');
  return {
    kind: 'list',
    projects: scope.projects.map((project, i) => {
      if (!isObject(project)) fail(`Project ${i + 1} of the list must be an object with "url" and "projectId"`);
      return { url: checkedServer(project.url, `The server of project ${i + 1} of the list`), projectId: checkedId(project.projectId, `The id of project ${i + 1} of the list`), name: checkedName(project.name) };
    }),
  };
}

function checkedBoxes(boxes) {
  if (boxes === undefined) return [];
  if (!Array.isArray(boxes)) fail('"boxes" must be a list of time boxes');
  if (boxes.length > 5000) fail('The study has more than 5000 time boxes');
  return boxes.map((box, i) => {
    if (!isObject(box) || parseDay(box.from) === null || parseDay(box.to) === null) {
      fail(`Time box ${i + 1} needs "from" and "to" as dates YYYY-MM-DD, got ${shown(box)}`);
    }
    if (box.to < box.from) fail(`Time box ${i + 1} (${box.from} – ${box.to}) ends before it starts`);
    return box.title === undefined ? { from: box.from, to: box.to } : { from: box.from, to: box.to, title: checkedName(box.title) };
  });
}

function checkedSettings(settings, boxes) {
  if (settings === undefined) settings = {};
  if (!isObject(settings)) fail('"settings" must be an object');
  const period = settings.period ?? (boxes.length ? 'boxes' : 'whole');
  if (!PERIODS.includes(period)) fail(`The period must be "whole" or "boxes", got ${shown(period)}`);
  if (period === 'boxes' && boxes.length === 0) fail('The study analyses each time box but has none');
  const zone = settings.zone ?? 'Z';
  if (!isZone(zone)) fail(`The time zone must be "Z" or an offset such as "+01:00", got ${shown(zone)}`);
  const branchAnalysis = settings.branchAnalysis ?? 'default';
  if (!BRANCH_ANALYSES.includes(branchAnalysis)) fail(`The branch analysis must be "most", "latest" or "default", got ${shown(branchAnalysis)}`);
  const pseudonyms = settings.pseudonyms ?? false;
  if (typeof pseudonyms !== 'boolean') fail(`"pseudonyms" must be true or false, got ${shown(pseudonyms)}`);
  return { period, zone, branchAnalysis, pseudonyms };
}

// The study in a file's text, or an Error whose message says what is wrong.
export function parseStudy(text) {
  let study;
  try {
    study = JSON.parse(text);
  } catch (error) {
    fail(`The file is not JSON: ${error.message}`);
  }
  if (!isObject(study) || study.format !== STUDY_FORMAT) fail(`This is no Quarvex study: it lacks "format": "${STUDY_FORMAT}"`);
  if (study.version !== STUDY_VERSION) fail(`The study is of version ${shown(study.version)}; this Quarvex reads version ${STUDY_VERSION}`);
  const boxes = checkedBoxes(study.boxes);
  return {
    format: STUDY_FORMAT,
    version: STUDY_VERSION,
    server: checkedServer(study.server, 'The server'),
    scope: checkedScope(study.scope),
    boxes,
    settings: checkedSettings(study.settings, boxes),
  };
}

// The file's text of a study: the same checks, so that a saved study always opens again.
export function studyText(parts) {
  const text = JSON.stringify({ format: STUDY_FORMAT, version: STUDY_VERSION, ...parts }, null, 2) + '\n';
  parseStudy(text);
  return text;
}
