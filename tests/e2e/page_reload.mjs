// A reload during a mining run keeps the run in view, stoppable, and the user's choices.
//   node page_reload.mjs PAGE_URL GITLAB_URL SCREENSHOT_DIR
import assert from 'node:assert/strict';
import path from 'node:path';
import { connectTo, launch, watchedPage } from './browser.mjs';

const [pageUrl, gitlabUrl, shots] = process.argv.slice(2);
const issueNumber = async (page) => Number(/issue (\d+) of 40/.exec(await page.textContent('#activity-detail'))?.[1] ?? 0);

const browser = await launch();
try {
  const { page, pageErrors } = await watchedPage(browser);
  await page.goto(pageUrl);
  await page.locator('body[data-ready="true"]').waitFor();
  await connectTo(page, gitlabUrl);
  await page.locator('#mine-waiting').waitFor({ state: 'hidden' });

  // Choices away from their defaults in every step.
  await page.fill('#project-id', '7');
  await page.check('#mine-full');
  await page.check('input[name="analyse-scope"][value="group"]');
  await page.check('input[name="analyse-period"][value="boxes"]');
  await page.selectOption('#generate-step', 'days');
  await page.fill('#generate-days', '14');
  await page.selectOption('#preset', 'this-year');
  await page.selectOption('#flow-workflow', 'labels');
  await page.fill('#flow-labels', 'Doing, Review');

  await page.click('#mine');
  await page.waitForFunction(() => /issue [3-9] of 40/.test(document.getElementById('activity-detail').textContent));
  const before = await issueNumber(page);

  await page.reload();
  // The program is busy mining: its state is not confirmed yet, the last one shows meanwhile.
  await page.locator('#activity-stop').waitFor({ state: 'visible' });
  assert.match(await page.textContent('#activity-label'), /^Mine project 7$/);
  assert.equal(await page.evaluate(() => document.body.classList.contains('busy')), true);
  assert.equal(await page.isDisabled('#mine'), true, 'no second command while the first runs');
  assert.match(await page.textContent('#connected-to'), new RegExp(`^Connected to ${gitlabUrl}.*checking`));
  assert.equal(await page.getAttribute('#connected-to', 'data-checking'), 'true');
  await page.waitForFunction((seen) => {
    const match = /issue (\d+) of 40/.exec(document.getElementById('activity-detail').textContent);
    return match && Number(match[1]) > seen && document.getElementById('activity-progress').value > 0;
  }, before);
  assert.equal(await page.evaluate(() => document.getElementById('log').textContent.includes('Mine project 7: still running')), true);

  assert.equal(await page.inputValue('#project-id'), '7');
  assert.equal(await page.isChecked('#mine-full'), true);
  assert.equal(await page.isChecked('input[name="mine-scope"][value="project"]'), true);
  assert.equal(await page.isChecked('input[name="analyse-scope"][value="group"]'), true);
  assert.equal(await page.isChecked('input[name="analyse-period"][value="boxes"]'), true);
  assert.equal(await page.inputValue('#generate-step'), 'days');
  assert.equal(await page.isVisible('#generate-days-label'), true);
  assert.equal(await page.inputValue('#generate-days'), '14');
  assert.equal(await page.inputValue('#preset'), 'this-year');
  assert.equal(await page.inputValue('#flow-workflow'), 'labels');
  assert.equal(await page.isVisible('#flow-labels-label'), true);
  assert.equal(await page.inputValue('#flow-labels'), 'Doing, Review');
  await page.screenshot({ path: path.join(shots, 'reloaded-running.png'), fullPage: true });

  await page.click('#activity-stop');
  await page.locator('#activity-label', { hasText: 'Mine project 7 — stopped' }).waitFor();
  await page.locator('#log li', { hasText: 'Stopping the mining of project' }).waitFor();
  assert.equal(await page.isHidden('#activity-stop'), true);
  await page.waitForFunction(() => !document.body.classList.contains('busy'));
  // Once the run is over, get_state answers and confirms the connection.
  await page.locator('#connected-to:not([data-checking])', { hasText: `Connected to ${gitlabUrl}` }).waitFor();
  await page.locator('body[data-ready="true"]').waitFor();
  assert.equal(await page.isEnabled('#mine'), true);
  assert.equal(await page.locator('#log li.error').count(), 0);

  // A further reload finds nothing running and shows no strip.
  await page.reload();
  await page.locator('body[data-ready="true"]').waitFor();
  assert.equal(await page.isHidden('#activity'), true);
  assert.equal(await page.isChecked('input[name="analyse-scope"][value="group"]'), true);
  assert.deepEqual(pageErrors, []);
} finally {
  await browser.close();
}
