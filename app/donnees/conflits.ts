// A record changed on two devices: both versions wait, side by side, for the user's
// choice. Entries come from sync packages ("paquet") and from a team device whose
// change the principal refused as based on an older version ("wifi").
import type { Fiche } from './types';

export type SourceConflit = 'paquet' | 'wifi';

export interface EntreeConflit {
  table: string;
  id: string;
  /** This device's version. */
  local: Fiche;
  /** The other version: the package's record, or the principal's current one. */
  distant: Fiche;
  source: SourceConflit;
}

export type ChoixConflit = 'local' | 'distant';
