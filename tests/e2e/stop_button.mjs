// The Stop button while an analysis runs, against a slow stand-in gitinspector.
//   node stop_button.mjs PAGE_URL GITLAB_URL SCREENSHOT_DIR PID_FILE
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { launch } from './browser.mjs';

const [pageUrl, gitlabUrl, shots, pidFile] = process.argv.slice(2);

// Processes of the group that still run (zombies run nothing), by /proc.
function liveInGroup(group) {
  return readdirSync('/proc').filter((name) => /^\d+$/.test(name)).filter((name) => {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const [state, , processGroup] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      return Number(processGroup) === group && state !== 'Z' && state !== 'X';
    } catch {
      return false;  // ended while we looked
    }
  });
}

async function until(check, what, tenths = 200) {
  for (let i = 0; i < tenths; ++i) {
    if (check()) return;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

const finished = (page) => page.waitForFunction(() => !document.body.classList.contains('busy'));

const browser = await launch();
try {
  const page = await browser.newPage();
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.setDefaultTimeout(20000);
  await page.goto(pageUrl);
  await page.locator('body[data-ready="true"]').waitFor();

  await page.fill('#server-url', gitlabUrl);
  await page.click('#connect');
  await page.locator('#connected-to', { hasText: `Connected to ${gitlabUrl}` }).waitFor();
  await page.locator('#mine-waiting').waitFor({ state: 'hidden' });
  await page.fill('#project-id', '7');
  await page.click('#mine');
  await page.locator('#log li.done', { hasText: 'Mine project 7: done' }).waitFor();
  assert.equal(await page.isHidden('#activity-stop'), true);
  await page.click('#choose-git');
  await page.locator('#git-path.chosen').waitFor();
  await finished(page);

  // The analysis hangs in gitinspector: the Stop button is there while it runs.
  await page.click('#analyse');
  await page.locator('#activity-stop').waitFor({ state: 'visible' });
  await until(() => existsSync(pidFile), 'the stand-in gitinspector');
  const group = Number(readFileSync(pidFile, 'utf8'));
  assert.equal(liveInGroup(group).length, 2, 'the stand-in and its child run');
  await page.screenshot({ path: path.join(shots, 'running.png'), fullPage: true });

  await page.click('#activity-stop');
  await page.locator('#activity-label', { hasText: '— stopped' }).waitFor();
  await finished(page);
  await page.locator('#log li', { hasText: 'Stopping the analysis of project 7 at its next request' }).waitFor();
  await page.locator('#log li', { hasText: ': stopped' }).waitFor();
  assert.equal(await page.isHidden('#activity-stop'), true);
  assert.equal(await page.isHidden('#analyse-error'), true, 'a stop is no failure');
  assert.equal(await page.locator('#log li.error').count(), 0);
  await until(() => liveInGroup(group).length === 0, 'the stand-in group to end', 50);
  await page.screenshot({ path: path.join(shots, 'stopped.png'), fullPage: true });

  // The next command runs normally, and a stop with nothing running only says so.
  await page.click('#mine');
  await finished(page);
  assert.equal(await page.locator('#log li.done', { hasText: 'Mine project 7: done' }).count(), 2);
  await page.evaluate(() => quarvex.call('cancel'));
  await page.locator('#log li', { hasText: 'Nothing was running to stop' }).waitFor();
  assert.equal(await page.locator('#log li.error').count(), 0);
  assert.deepEqual(pageErrors, []);
} finally {
  await browser.close();
}
