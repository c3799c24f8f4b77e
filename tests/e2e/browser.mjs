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
