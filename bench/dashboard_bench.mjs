// Renders a group result in the dashboard: 50 projects over 12 time boxes against 1 project over
// 1 box, timed from the callback's arrival (its JSON text) until the charts are painted.
//   node dashboard_bench.mjs PAGE_URL FIXTURE_DIR
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { launch } from '../tests/e2e/browser.mjs';
import { courseSortLine } from './coursePage.mjs';

const [pageUrl, fixtureDir] = process.argv.slice(2);
const fixture = (name) => JSON.parse(readFileSync(path.join(fixtureDir, name), 'utf8'));
const raw = fixture('project_raw.json');
const visual = fixture('project_visual.json');

function scaled(value, factor, name) {
  return JSON.parse(JSON.stringify(value), (key, v) => {
    if (typeof v === 'number' && !/id$/.test(key)) return Math.round(v * factor);
    if (key === '_project_name') return name;
    return v;
  });
}

// The callback's arguments as the bridge would carry them: one JSON text.
function groupPayload(projects, boxes) {
  const rows = (record) => Array.from({ length: boxes }, (_, b) =>
    Array.from({ length: projects }, (_, p) => scaled(record, 1 + ((p * boxes + b) % 7) / 3, `project-${String(p + 1).padStart(2, '0')}`)));
  return JSON.stringify({ name: 'callbackGroupAnalysis', args: [rows(raw), rows(visual)] });
}

async function renderTime(page, text, runs) {
  return page.evaluate(async ({ text, runs }) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const times = [];
    for (let i = 0; i < runs; ++i) {
      await frame();
      const start = performance.now();
      const { name, args } = JSON.parse(text);
      window[name](...args);
      await frame();
      times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    return times[Math.floor(times.length / 2)];
  }, { text, runs });
}

const browser = await launch();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(pageUrl);
  await page.locator('body[data-ready="true"]').waitFor();
  const small = groupPayload(1, 1);
  const large = groupPayload(50, 12);
  await renderTime(page, large, 1); // warm up the JIT and the fonts
  const smallMs = await renderTime(page, small, 7);
  const largeMs = await renderTime(page, large, 5);
  const charts = await page.locator('#results canvas').count();
  console.log(`dashboard_render: 50 projects x 12 boxes / 1 x 1 = ${(largeMs / smallMs).toFixed(2)} `
    + `(${largeMs.toFixed(0)} ms vs ${smallMs.toFixed(0)} ms, ${charts} charts drawn)`);
  console.log(`dashboard_comparison_seconds: ${(largeMs / 1000).toFixed(3)} (target <= 1: the 50 x 12 comparison view drawn)`);
  console.log(await courseSortLine(page));
} finally {
  await browser.close();
}
