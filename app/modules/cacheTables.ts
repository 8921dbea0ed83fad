// Module tables kept in memory for the life of the page. Reading a large table from
// the store takes seconds on a modest machine, so a module screen opens on the copy
// it saw last and replaces it as soon as a fresh read differs. Writes made by the
// module screens update the copy at once.
import { lireTable } from '../donnees/fiches';
import type { Fiche, Valeurs } from '../donnees/types';

const COPIES = new Map<string, Fiche[]>();
const SIGNATURES = new Map<string, string>();

/** Cheap fingerprint: any save raises a version or a time stamp, any deletion the count. */
export function signature(fiches: readonly Valeurs[]): string {
  let max = '';
  let versions = 0;
  for (const f of fiches) {
    const m = String(f.modifie_le ?? '');
    if (m > max) max = m;
    const v = Number(f.version_enregistrement);
    if (Number.isFinite(v)) versions += v;
  }
  return `${fiches.length}|${max}|${versions}`;
}

export function copieTable(table: string): Fiche[] | undefined {
  return COPIES.get(table);
}

function retenir(table: string, fiches: Fiche[]): void {
  COPIES.set(table, fiches);
  SIGNATURES.set(table, signature(fiches));
}

/**
 * Reads the table from the store. Answers the new rows, or null when they match the
 * copy already held (the caller keeps what it shows).
 */
export async function relireTable(table: string): Promise<Fiche[] | null> {
  let fiches: Fiche[];
  try {
    fiches = await lireTable(table);
  } catch {
    fiches = [];
  }
  const s = signature(fiches);
  if (COPIES.has(table) && SIGNATURES.get(table) === s) return null;
  retenir(table, fiches);
  return fiches;
}

/** A record saved by this page replaces its older copy (or joins the table). */
export function copieEnregistree(table: string, fiche: Fiche): Fiche[] | undefined {
  const copie = COPIES.get(table);
  if (!copie) return undefined;
  const suivante = copie.filter((f) => f.id !== fiche.id);
  suivante.push(fiche);
  retenir(table, suivante);
  return suivante;
}

export function copieSupprimee(table: string, ids: readonly string[]): Fiche[] | undefined {
  const copie = COPIES.get(table);
  if (!copie) return undefined;
  const retires = new Set(ids);
  const suivante = copie.filter((f) => !retires.has(f.id));
  retenir(table, suivante);
  return suivante;
}

export function oublierCopies(): void {
  COPIES.clear();
  SIGNATURES.clear();
}

// Prepared (mode-filtered, base-ordered) and sorted views of a held copy, so coming
// back to a module does not redo the work on tens of thousands of rows.
const PREPAREES = new WeakMap<readonly Fiche[], Map<string, Fiche[]>>();

export function vueMemorisee(source: readonly Fiche[], cle: string, calculer: () => Fiche[]): Fiche[] {
  let vues = PREPAREES.get(source);
  if (!vues) {
    vues = new Map();
    PREPAREES.set(source, vues);
  }
  let v = vues.get(cle);
  if (!v) {
    v = calculer();
    vues.set(cle, v);
  }
  return v;
}
