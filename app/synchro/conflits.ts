// What the conflict dialog shows of an entry, and the record a "paquet" resolution
// writes. Pure: the store write lives beside it.
import type { ChoixConflit, EntreeConflit } from '../donnees/conflits';
import { moduleParTable } from '../donnees/catalogue';
import type { Fiche } from '../donnees/types';

/** Bookkeeping fields: neither compared nor shown. */
export const CHAMPS_EXCLUS = new Set([
  'id',
  'op_uuid',
  'cree_le',
  'modifie_le',
  'version_enregistrement',
  'est_exemple',
  'est_formation',
]);

export const titreConflits = (n: number) => `Conflit de synchronisation (${n} restant${n > 1 ? 's' : ''})`;

/**
 * How a person knows a record: its number (the module's first column, "VTE-2026-6992"),
 * or the start of its id when it has none.
 */
export function numeroFiche(table: string, f: Fiche | undefined): string {
  const cle = moduleParTable(table)?.colonnes[0];
  const v = cle && f ? f[cle] : undefined;
  if ((typeof v === 'string' && v.trim() !== '') || (typeof v === 'number' && Number.isFinite(v))) return String(v);
  return typeof f?.id === 'string' ? f.id.slice(0, 12) : '';
}

/** The number of a conflict's record: the local side's, else the distant side's, else the start of its id. */
export function numeroConflit(e: EntreeConflit): string {
  const cle = moduleParTable(e.table)?.colonnes[0];
  for (const f of [e.local, e.distant]) {
    const v = cle && f ? f[cle] : undefined;
    if ((typeof v === 'string' && v.trim() !== '') || (typeof v === 'number' && Number.isFinite(v))) return String(v);
  }
  return String(e.id).slice(0, 12);
}

export function ligneModule(e: EntreeConflit): string {
  return `Module : ${moduleParTable(e.table)?.nom ?? e.table} · Fiche ${numeroConflit(e)}`;
}

export const badgeConflit = (e: EntreeConflit) =>
  e.source === 'wifi' ? 'Conflit Wi-Fi (HTTP 409)' : 'Conflit paquet local (.json)';

/** A version as shown and compared: 1 when missing or unreadable. */
export function versionOuUn(f: Fiche): number {
  const v = Number(f.version_enregistrement);
  return f.version_enregistrement === undefined || f.version_enregistrement === null || !Number.isFinite(v) ? 1 : v;
}

export function texteValeur(v: unknown): string {
  if (v === undefined || v === null) return '—';
  if (typeof v === 'string') return v;
  if (typeof v === 'number' || typeof v === 'boolean') return String(v);
  // Whatever else a store may hold is shown, never thrown on.
  try {
    return JSON.stringify(v) ?? typeof v;
  } catch {
    return typeof v;
  }
}

/**
 * Whether two versions of a record differ in what a person sees: the business fields,
 * shown as the dialog shows them. Bookkeeping fields (creation and modification times,
 * operation id, version, flags) are no reason for a conflict.
 */
export function differentes(local: Fiche, distant: Fiche): boolean {
  for (const [a, b] of [
    [local, distant],
    [distant, local],
  ]) {
    for (const cle of Object.keys(a)) {
      if (!CHAMPS_EXCLUS.has(cle) && texteValeur(a[cle]) !== texteValeur(b[cle])) return true;
    }
  }
  return false;
}

export interface LigneComparaison {
  cle: string;
  libelle: string;
  local: string;
  distant: string;
  differe: boolean;
}

/** One row per field of either side: the local record's fields first, then the distant ones it lacks. */
export function lignesComparaison(e: EntreeConflit): LigneComparaison[] {
  const champs = moduleParTable(e.table)?.champs ?? [];
  const cles: string[] = [];
  for (const cle of [...Object.keys(e.local), ...Object.keys(e.distant)]) {
    if (!CHAMPS_EXCLUS.has(cle) && !cles.includes(cle)) cles.push(cle);
  }
  return cles.map((cle) => {
    const local = texteValeur(e.local[cle]);
    const distant = texteValeur(e.distant[cle]);
    return {
      cle,
      libelle: champs.find((c) => c.cle === cle)?.libelle ?? cle,
      local,
      distant,
      differe: local !== distant,
    };
  });
}

/** The chosen side whole, one version above both, as a new operation. */
export function ficheResolue(e: EntreeConflit, choix: ChoixConflit, opUuid: string, maintenant: string): Fiche {
  const version = Math.max(versionOuUn(e.local), versionOuUn(e.distant)) + 1;
  return {
    ...(choix === 'local' ? e.local : e.distant),
    version_enregistrement: version,
    op_uuid: opUuid,
    modifie_le: maintenant,
  };
}

export const messageResolution = (e: EntreeConflit, choix: ChoixConflit) =>
  `Conflit résolu sur ${numeroConflit(e)} (${choix === 'local' ? 'version locale conservée' : 'version distante appliquée'}).`;
