// The course table of a class in the page: 200 teams over 12 sprints (2400 rows), timed from a
// header's click until the rows stand in their new order, against the 100 ms a teacher is promised.
// dashboard_bench.mjs runs it on its page (the page address lets one page in).
const CHECKS = ['closed_without_assignee', 'closed_without_milestone', 'closed_without_estimate', 'closed_after_due',
  'milestone_without_due_date', 'last_day_commits', 'merged_without_comment', 'open_without_activity'];

function coursePayload(teams, boxes) {
  const settings = { checks: Object.fromEntries(CHECKS.map((c) => [c, { on: true, percent: 50, days: 14 }])), ignore: { people: [] } };
  const counted = (n, seed) => ({ value: n, items: Array.from({ length: n % 6 }, (_, i) => ({ iid: i + 1, title: `item ${seed}-${i}`, web_url: null })) });
  const balance = (seed) => ({ gini: (seed % 89) / 100, top_share: 0.25 + (seed % 70) / 100, top: ['A'], without: [], total: seed % 40, counts: { A: seed % 40, B: 0 } });
  const rows = [];
  for (let t = 0; t < teams; ++t) {
    for (let b = 0; b < boxes; ++b) {
      const seed = (t * 31 + b * 17) % 97;
      rows.push({
        project_id: 1000 + t, project_name: `team-${t}`, box: `Sprint ${b + 1}`, from: null, to: null, missing: false,
        figures: {
          members_active: { value: seed % 5, people: [] }, issues_opened: counted(seed % 9, seed), issues_closed: counted(seed % 7, seed),
          closed_on_time: { value: (seed % 11) / 10, on_time: 1, of: 2, items: [] }, commits: counted(seed % 23, seed),
          merge_requests_merged: { value: null, reason: 'not mined' }, comments: counted(seed % 13, seed),
        },
        balance: Object.fromEntries(['commits', 'insertions', 'issues_closed', 'comments', 'assignments'].map((k, i) => [k, balance(seed + i)])),
        checks: Object.fromEntries(CHECKS.map((c, i) => [c, { on: true, count: (seed + i) % 4, hits: [] }])),
      });
    }
  }
  return { scope: 'group', times: 'milestones', boxes: Array.from({ length: boxes }, (_, b) => ({ name: `Sprint ${b + 1}` })), settings, teams: Array.from({ length: teams }, (_, t) => ({ project_id: 1000 + t, project_name: `team-${t}`, members: [] })), rows };
}

export async function courseSortLine(page) {
  const text = JSON.stringify(coursePayload(200, 12));
  const { drawMs, sortMs } = await page.evaluate(async (text) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    await frame();
    const start = performance.now();
    window.callbackCourse(JSON.parse(text));
    await frame();
    const drawMs = performance.now() - start;
    const times = [];
    for (const key of ['commits', 'gini_commits', 'check_closed_after_due', 'team', 'commits', 'closed_on_time', 'box']) {
      await frame();
      const clicked = performance.now();
      document.querySelector(`#course-table th[data-sort="${key}"]`).click();
      await frame();
      times.push(performance.now() - clicked);
    }
    times.sort((a, b) => a - b);
    return { drawMs, sortMs: times[Math.floor(times.length / 2)] };
  }, text);
  return `course_page_sort: ${(sortMs / 100).toFixed(2)} (target <= 1: sorting the 2400-row course table over 100 ms, `
    + `${sortMs.toFixed(0)} ms; drawn in ${drawMs.toFixed(0)} ms)`;
}
