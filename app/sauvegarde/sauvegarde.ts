// The backup's payload from the store, and the restore into it. A restore replaces the
// module tables and the identity in one transaction: a failure part-way leaves the
// former data whole and writes no journal entry.
import { cederLaMain } from '../commun/temps';
import produit from '../../produit.json';
import { lireParLotsDans, requete, transaction } from '../donnees/base';
import { tableRemplacee } from '../donnees/cacheTables';
import { MODULES } from '../donnees/catalogue';
import { controlerFiche } from '../donnees/controleEntrees';
import { STRUCTURE_DEFAUT, lireIdentite, type Structure } from '../donnees/identite';
import { ajouterJournalDans } from '../donnees/journal';
import type { Fiche } from '../donnees/types';

export type Progression = (fait: number, total: number) => void;

const TABLES = MODULES.map((m) => m.table);
const TRANCHE_TEXTE = 2000;
const TRANCHE_ECRITURE = 500;

/** Lets the page draw between two slices of work. */

/**
 * The payload's compact JSON text: `application`, `exporte_le`, `structure`, then every
 * module table in catalogue order with its records by ascending `id`. The same text as
 * `JSON.stringify` of the payload object, built a slice of records at a time.
 */
export async function texteCharge(structure: Structure, maintenant: Date, progression?: Progression): Promise<string> {
  const tables = await transaction(TABLES, 'readonly', async (tx) => {
    const lues: Fiche[][] = [];
    for (const t of TABLES) lues.push(await lireParLotsDans<Fiche>(tx, t));
    return lues;
  });
  const total = tables.reduce((n, t) => n + t.length, 0);
  let fait = 0;
  const morceaux: string[] = [
    `{"application":${JSON.stringify(produit.identifiantPaquet)},"exporte_le":${JSON.stringify(maintenant.toISOString())},`,
    `"structure":${JSON.stringify(structure)}`,
  ];
  for (let i = 0; i < TABLES.length; i++) {
    const fiches = tables[i];
    const lignes: string[] = [];
    for (let j = 0; j < fiches.length; j += TRANCHE_TEXTE) {
      for (const f of fiches.slice(j, j + TRANCHE_TEXTE)) lignes.push(JSON.stringify(f));
      fait += Math.min(TRANCHE_TEXTE, fiches.length - j);
      progression?.(fait, total);
      await cederLaMain();
    }
    morceaux.push(`,${JSON.stringify(TABLES[i])}:[${lignes.join(',')}]`);
  }
  morceaux.push('}');
  return morceaux.join('');
}

export interface ResultatRestauration {
  tablesRestaurees: number;
  lignesRestaurees: number;
  /** The restored identity merged over the defaults, or null when the file held none. */
  structure: Structure | null;
}

/** A backup whose content is refused before anything is replaced; the message says why. */
export class SauvegardeRefusee extends Error {}

const NOMS_MODULES = new Map(MODULES.map((m) => [m.table, m.nom]));

/** Names a record of the file as the owner can find it: its id, or its place in the table. */
function nommerFiche(table: string, valeur: unknown, position: number): string {
  const id =
    valeur && typeof valeur === 'object' && !Array.isArray(valeur) ? (valeur as Record<string, unknown>).id : undefined;
  const qui = typeof id === 'string' && id !== '' ? `la fiche « ${id.slice(0, 60)} »` : `la fiche n° ${position + 1}`;
  return `${qui} de « ${NOMS_MODULES.get(table) ?? table} »`;
}

/**
 * The identity from a file: a plain object whose known members keep their kind (texts,
 * flags, a list of texts) and whose other members hold a text, a number, a flag or nothing.
 */
function controlerStructure(valeur: Record<string, unknown>): string | null {
  const modele = STRUCTURE_DEFAUT as unknown as Record<string, unknown>;
  for (const [cle, v] of Object.entries(valeur)) {
    const attendu = modele[cle];
    let bon: boolean;
    if (Array.isArray(attendu)) bon = Array.isArray(v) && v.every((x) => typeof x === 'string');
    else if (attendu !== undefined) bon = typeof v === typeof attendu;
    else
      bon =
        v === null || typeof v === 'string' || typeof v === 'boolean' || (typeof v === 'number' && Number.isFinite(v));
    if (!bon) return cle;
  }
  return null;
}

/**
 * Every record of the payload through the shared check, and the identity, before anything
 * is written: the first refusal names the record and nothing is replaced.
 */
export function controlerCharge(c: Record<string, unknown>): void {
  for (const t of TABLES) {
    const fiches = c[t];
    if (!Array.isArray(fiches)) continue;
    for (let i = 0; i < fiches.length; i++) {
      const r = controlerFiche(t, fiches[i]);
      if (!r.ok) throw new SauvegardeRefusee(`Sauvegarde refusée : ${nommerFiche(t, fiches[i], i)} — ${r.message}`);
    }
  }
  // An identity that is not an object is ignored by the restore, as before.
  if (c.structure && typeof c.structure === 'object' && !Array.isArray(c.structure)) {
    const fautif = controlerStructure(c.structure as Record<string, unknown>);
    if (fautif !== null) {
      throw new SauvegardeRefusee(
        `Sauvegarde refusée : l’identité de l’entreprise contient une valeur invalide (« ${fautif.slice(0, 60)} »).`,
      );
    }
  }
}

/**
 * Checks the whole payload, then replaces each module table it holds as an array
 * (records written exactly as they are) and the stored identity when it holds one, and
 * journals it.
 */
export async function restaurerSauvegarde(
  charge: unknown,
  utilisateur: string,
  progression?: Progression,
): Promise<ResultatRestauration> {
  if (!charge || typeof charge !== 'object' || Array.isArray(charge))
    throw new Error('Contenu de sauvegarde invalide.');
  const c = charge as Record<string, unknown>;
  controlerCharge(c);
  const restaurees = TABLES.filter((t) => Array.isArray(c[t]));
  const structure =
    c.structure && typeof c.structure === 'object' && !Array.isArray(c.structure) ? c.structure : undefined;
  const total = restaurees.reduce((n, t) => n + (c[t] as unknown[]).length, 0);
  let lignes = 0;
  try {
    await transaction([...restaurees, 'parametres', 'journal'], 'readwrite', async (tx) => {
      for (const t of restaurees) {
        const magasin = tx.objectStore(t);
        await requete(magasin.clear());
        const fiches = c[t] as unknown[];
        for (let i = 0; i < fiches.length; i += TRANCHE_ECRITURE) {
          let derniere: IDBRequest | null = null;
          for (const f of fiches.slice(i, i + TRANCHE_ECRITURE)) derniere = magasin.put(f);
          // Waiting on the slice's last write keeps the transaction open and lets the page draw.
          if (derniere) await requete(derniere);
          lignes += Math.min(TRANCHE_ECRITURE, fiches.length - i);
          progression?.(lignes, total);
        }
      }
      if (structure) await requete(tx.objectStore('parametres').put({ cle: 'structure', valeur: structure }));
      await ajouterJournalDans(
        tx,
        utilisateur,
        'RESTAURATION_SAUVEGARDE',
        'base_locale',
        `tables=${restaurees.length};lignes=${lignes}`,
      );
    });
  } finally {
    // Whatever the outcome, the copies held for the screens must be read again.
    for (const t of restaurees) tableRemplacee(t);
  }
  return {
    tablesRestaurees: restaurees.length,
    lignesRestaurees: lignes,
    structure: structure ? await lireIdentite() : null,
  };
}

export interface ApercuCharge {
  /** The export instant as the file gives it, or null when it holds none readable. */
  exporteLe: Date | null;
  modules: { nom: string; fiches: number }[];
  total: number;
}

/** What a restore would put in place: the backup's date and its record counts. */
export function apercuCharge(charge: unknown): ApercuCharge {
  const c = (charge && typeof charge === 'object' ? charge : {}) as Record<string, unknown>;
  const date = typeof c.exporte_le === 'string' ? new Date(c.exporte_le) : null;
  const modules = MODULES.filter((m) => Array.isArray(c[m.table])).map((m) => ({
    nom: m.nom,
    fiches: (c[m.table] as unknown[]).length,
  }));
  return {
    exporteLe: date && Number.isFinite(date.getTime()) ? date : null,
    modules,
    total: modules.reduce((n, m) => n + m.fiches, 0),
  };
}

/** "14/12/2026 à 19:35", in local time. */
export function dateHeureFr(d: Date): string {
  const z = (n: number) => String(n).padStart(2, '0');
  return `${z(d.getDate())}/${z(d.getMonth() + 1)}/${d.getFullYear()} à ${z(d.getHours())}:${z(d.getMinutes())}`;
}
