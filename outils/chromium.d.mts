import type { Browser, LaunchOptions } from 'playwright-core';
export const DRAPEAUX_CHROMIUM: string[];
export function lancerChromium(options?: LaunchOptions): Promise<Browser>;
