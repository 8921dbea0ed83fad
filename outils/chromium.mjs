// Debian's Chromium for tests and benchmarks, with the flags that keep it off the network.
import { chromium } from 'playwright-core';

export const DRAPEAUX_CHROMIUM = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--no-first-run',
  '--disable-sync',
  '--disable-quic',
];

export function lancerChromium(options = {}) {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    ...options,
    args: [...DRAPEAUX_CHROMIUM, ...(options.args ?? [])],
  });
}
