// "What the figures mean": the figures a reader would expect to agree and why they differ, one
// entry each, reached from the title of every card that shows one of them.
import { el } from './dom.js';

export const MEANINGS = [
  {
    id: 'meaning-commit-kinds',
    title: 'Kinds of commits and manual merges',
    text: 'Coding related counts the local clone\'s commits that change at least one line, binary file commits those that change none; '
      + 'merged merge requests is GitLab\'s count; manual merges is GitLab\'s total commits on the analysed branch minus the other three. '
      + 'When the local history and the merged merge requests hold more than that total (a clone with other branches, or one the server '
      + 'counts differently), the figure falls below zero: the table and the downloads keep it, the chart leaves it out.',
    cards: ['Commit figures', 'Kinds of commits'],
  },
  {
    id: 'meaning-coding-related',
    title: 'Coding related: the commit figures and the per-author chart',
    text: 'The commit figures\' coding related counts the commits that change lines; the per-author charts are gitinspector\'s, which '
      + 'counts only commits touching files of the types in use (see "File types in use"). '
      + 'A wiki\'s commits are not split into kinds: its commit figures give the total alone.',
    cards: ['Coding-related commits per author', 'Coding-related insertions and deletions per author'],
  },
  {
    id: 'meaning-commits',
    title: 'Total commits, commits per user, commits per author',
    text: 'GitLab features\' total commits is the server\'s count on the analysed branch (see "Branch figures"); commits per user counts the '
      + 'project\'s commits the server lists, by author name; commits per author counts the local clone\'s history.',
    cards: ['GitLab features', 'Commits per user', 'Commits per author'],
  },
  {
    id: 'meaning-time-logged',
    title: 'Issues with time logged, and working time',
    text: 'Issues with time logged counts the issues whose first time-tracking or reference note logs time spent: issues, not hours. '
      + 'The amounts logged are not read, so no working time is measured and the page shows none.',
    cards: ['General information'],
  },
  {
    id: 'meaning-per-user',
    title: 'Opened, closed and commented per user; issue states; participation',
    text: 'The per-user bars count events of the project\'s activity: each opening, each closing (an issue closed, reopened and closed '
      + 'again counts twice) and each comment. Issue states count issues by their state; participation counts the issues each person '
      + 'took part in. A click on a closing or comment bar lists those events and the issues they happened in.',
    cards: ['Opened, closed, commented per user', 'Participation (issues per person)', 'Issue states'],
  },
  {
    id: 'meaning-general',
    title: 'General figures',
    text: 'Counts of issues, on the left axis; the median and mean participants per issue count people, on an axis of their own.',
    cards: ['General figures'],
  },
  {
    id: 'meaning-durations',
    title: 'Durations',
    text: 'Every duration of the shown results is in one unit, in every period and project: hours, or days once the longest is three '
      + 'days or more. Each duration text the analysis sends gives only its largest unit.',
    cards: ['Durations'],
  },
  {
    id: 'meaning-periods',
    title: 'Time boxes and the issue explorer',
    text: 'An analysis per time box takes the issues last changed within the box, and the events and milestones of the box. '
      + 'A bar of a box opens the same issues (or, for closings and comments, the same events); the explorer\'s weekly chart counts '
      + 'the openings and closings of the issues it lists, each on its own day.',
    cards: ['Issues opened and closed per week'],
  },
];

const byCard = new Map(MEANINGS.flatMap((meaning) => meaning.cards.map((card) => [card, meaning])));

// The entry explaining a card, by the card's title (the part before " over the time boxes" and the like).
export const meaningOf = (title) => byCard.get(title) || byCard.get(String(title).replace(/ (over the time boxes|: projects side by side)$/, '').replace(/ \(\w+\)$/, ''));

// A card's title, linked to its entry when it has one.
export function titleWithMeaning(tag, className, title) {
  const meaning = meaningOf(title);
  if (!meaning) return el(tag, { class: className }, title);
  return el(tag, { class: className }, el('a', { href: `#${meaning.id}`, class: 'meaning-link', title: 'What this figure means' }, title));
}

export function meaningsSection() {
  return el('section', { id: 'figure-meanings', class: 'meanings', 'aria-labelledby': 'figure-meanings-title' },
    el('h3', { id: 'figure-meanings-title' }, 'What the figures mean'),
    el('dl', {}, MEANINGS.flatMap((meaning) => [el('dt', { id: meaning.id }, meaning.title), el('dd', {}, meaning.text)])));
}
