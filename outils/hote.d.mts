import type { ChildProcess } from 'node:child_process';
export const BINAIRE_HOTE: string;
export interface HoteSansFenetre {
  hote: ChildProcess;
  /** The page's address with the bridge's secret, as the host printed it. */
  adresse: string;
  /** The host's own home folder (Documents, local data). */
  maison: string;
  arreter: () => Promise<void>;
}
export function demarrerHoteSansFenetre(): Promise<HoteSansFenetre>;
