// The system's own chromium for the browser tests and benchmarks (never a downloaded build).
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';

export function systemChromium() {
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', 'command -v "$0"', name]).toString().trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH');
}

export const launch = () => chromium.launch({ executablePath: systemChromium(), headless: true });

// A page that notes its script errors in `pageErrors`, with the tests' patience.
export async function watchedPage(browser) {
  const page = await browser.newPage();
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.setDefaultTimeout(20000);
  return { page, pageErrors };
}

// Connects the ready page to the server and waits until the connection is confirmed.
export async function connectTo(page, gitlabUrl) {
  await page.fill('#server-url', gitlabUrl);
  await page.click('#connect');
  await page.locator('#connected-to', { hasText: `Connected to ${gitlabUrl} as` }).waitFor();
}
