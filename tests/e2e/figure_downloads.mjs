// A chart's PNG from a page in the dark scheme is a light figure at least 1600 px wide with its
// title drawn above the plot; the tidy CSV comes from Quarvex; pseudonyms reach both.
//   node figure_downloads.mjs PAGE_URL GITLAB_URL SCREENSHOT_DIR FIXTURE_DIR GIT_REPO
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch } from './browser.mjs';

const [pageUrl, gitlabUrl, shots, , repoPath] = process.argv.slice(2);

const finished = (page) => page.waitForFunction(() => !document.body.classList.contains('busy'));

async function download(page, click) {
  const [file] = await Promise.all([page.waitForEvent('download'), click()]);
  const target = path.join(shots, file.suggestedFilename());
  await file.saveAs(target);
  return { name: file.suggestedFilename(), bytes: fs.readFileSync(target) };
}

// Width and height from the PNG's IHDR chunk.
function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString(), 'PNG');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

// The PNG decoded by the browser: its corner colours and how many dark pixels lie in a band.
const pixelsOf = (page, bytes, band) => page.evaluate(async ({ data, band: b }) => {
  const image = new Image();
  image.src = `data:image/png;base64,${data}`;
  await image.decode();
  const canvas = Object.assign(document.createElement('canvas'), { width: image.width, height: image.height });
  const ctx = canvas.getContext('2d');
  ctx.drawImage(image, 0, 0);
  const at = (x, y) => [...ctx.getImageData(x, y, 1, 1).data.slice(0, 3)];
  const region = ctx.getImageData(b.x, b.y, b.width, b.height).data;
  let dark = 0;
  for (let i = 0; i < region.length; i += 4) if (region[i] + region[i + 1] + region[i + 2] < 200) dark += 1;
  return { corners: [at(2, 2), at(image.width - 3, 2), at(2, image.height - 3), at(image.width - 3, image.height - 3)], dark };
}, { data: bytes.toString('base64'), band });

function tidyRows(bytes) {
  const [header, ...lines] = bytes.toString('utf8').trimEnd().split('\r\n');
  assert.equal(header, 'scope,project_id,project,period_from,period_to,figure,person,value,unit');
  // The fixture's names hold no comma or quote, so a plain split reads these rows.
  return lines.map((line) => {
    const [scope, projectId, project, from, to, figure, person, value, unit] = line.split(',');
    return { scope, projectId, project, from, to, figure, person, value, unit };
  });
}

const browser = await launch();
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, colorScheme: 'dark', acceptDownloads: true });
  const page = await context.newPage();
  page.setDefaultTimeout(20000);
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(pageUrl);
  await page.locator('#status[data-state="connected"]').waitFor();
  await page.locator('body[data-ready="true"]').waitFor();

  await page.fill('#server-url', gitlabUrl);
  await page.click('#connect');
  await page.locator('#connected-to', { hasText: `Connected to ${gitlabUrl}` }).waitFor();
  await page.fill('#project-id', '7');
  await page.click('#choose-git');
  await page.locator('#git-path', { hasText: repoPath }).waitFor();
  await page.click('#mine');
  await finished(page);
  await page.click('#analyse');
  await finished(page);
  await page.locator('#results-body').waitFor();

  // The page is dark, so a figure that only copied the shown canvas would be dark too.
  const panel = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--panel').trim());
  assert.notEqual(panel.toLowerCase(), '#ffffff', 'the page is not in its dark scheme');

  const card = page.locator('#project-charts figure.chart:not(.empty)').first();
  const title = await card.locator('.chart-title').textContent();
  const shown = await card.locator('canvas').boundingBox();
  assert.deepEqual(await card.locator('button.png').evaluate(async (button) => (await import('/js/figures.js')).figureContext(button)),
    { project: 'alpha', period: 'Whole history' }, 'the figure names another project or period');
  const png = await download(page, () => card.locator('button.png').click());
  const size = pngSize(png.bytes);
  assert.ok(size.width >= 1600 && size.width >= 2 * Math.round(shown.width) - 1, `figure ${size.width} px wide, shown ${shown.width}`);
  const scale = size.width / Math.round(shown.width);
  assert.ok(size.height > shown.height * scale, 'no room above the plot for the title lines');
  // The title's band: the middle half, above the plot, where a chart without a title has no ink.
  const band = { x: Math.round(size.width / 4), y: Math.round(4 * scale), width: Math.round(size.width / 2), height: Math.round(18 * scale) };
  const pixels = await pixelsOf(page, png.bytes, band);
  for (const corner of pixels.corners) assert.ok(corner.every((c) => c >= 245), `a corner is not light: ${corner}`);
  assert.ok(pixels.dark > 50, `no title ink above the plot (${pixels.dark} dark pixels)`);
  console.log(`figure "${title}": ${size.width} x ${size.height}, ${pixels.dark} dark title pixels`);

  // The tidy table, made by Quarvex from the same analysis.
  const tidy = await download(page, () => page.click('#download-tidy'));
  assert.match(tidy.name, /_tidy\.csv$/);
  const rows = tidyRows(tidy.bytes);
  assert.ok(rows.length > 10);
  assert.ok(rows.every((r) => r.scope === 'project' && r.projectId === '7' && r.project === 'alpha'));
  assert.ok(rows.every((r) => r.value === '' || Number.isFinite(Number(r.value))), 'a value cell is no number');
  assert.ok(rows.some((r) => r.person === 'Ada Park'), 'no per-person rows');

  // Pseudonyms: from the next analysis on, in the shown results and in the tidy CSV.
  await page.check('#pseudonyms');
  await finished(page);
  assert.equal(await page.locator('#pseudonyms-note').isVisible(), true);
  await page.click('#analyse');
  await finished(page);
  await page.locator('#details', { hasText: /person-[0-9a-f]{8}/ }).waitFor();
  assert.equal(await page.locator('#results-body', { hasText: 'Ada Park' }).count(), 0, 'a name is still shown');
  const hidden = tidyRows((await download(page, () => page.click('#download-tidy'))).bytes);
  const people = [...new Set(hidden.filter((r) => r.person).map((r) => r.person))];
  assert.ok(people.length > 0 && people.every((p) => /^person-[0-9a-f]{8}$/.test(p)), `people: ${people}`);
  await page.reload();
  await page.locator('body[data-ready="true"]').waitFor();
  assert.equal(await page.isChecked('#pseudonyms'), true, 'the setting is lost after a reload');

  assert.deepEqual(pageErrors, []);
  await context.close();
} finally {
  await browser.close();
}
