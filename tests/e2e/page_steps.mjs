// Steps the demo-mode page tests share.
import assert from 'node:assert/strict';

export const finished = (page) => page.waitForFunction(() => !document.body.classList.contains('busy'));

export async function noErrorIn(page, id) {
  const box = page.locator(`#${id}`);
  const text = (await box.isVisible()) ? await box.textContent() : '';
  assert.equal(text, '', `${id}: ${text}`);
}

// "Analyse" for the scope and period, to its results without an error.
export async function analyse(page, scope, period) {
  await page.check(`input[name="analyse-scope"][value="${scope}"]`);
  await page.check(`input[name="analyse-period"][value="${period}"]`);
  await page.click('#analyse');
  await finished(page);
  await noErrorIn(page, 'analyse-error');
  await page.locator('#results-body').waitFor();
}
