import type { ChildProcess } from 'node:child_process';
export const BINAIRE_HOTE: string;
/** The test build: same program, plus the update settings the tests give in `env`. */
export const BINAIRE_HOTE_ESSAI: string;
export interface HoteSansFenetre {
  hote: ChildProcess;
  /** The page's address with the bridge's secret, as the host printed it. */
  adresse: string;
  /** The host's own home folder (Documents, local data). */
  maison: string;
  arreter: () => Promise<void>;
}
export interface OptionsHote {
  /** The program to start (BINAIRE_HOTE by default). */
  binaire?: string;
  /** Environment values added to the host's minimal environment. */
  env?: Record<string, string>;
}
export function demarrerHoteSansFenetre(options?: OptionsHote): Promise<HoteSansFenetre>;
