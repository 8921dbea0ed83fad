// The one check of a record that comes from outside (a team device's change, a sync
// package, a backup, a CSV line) before anything is stored. The team server applies the
// same limits from the same file, so what it accepts the page can store.
import limites from '../../regles/limites_entrees.json';
import type { Fiche } from './types';

export type ResultatControle = { ok: true; fiche: Fiche } | { ok: false; message: string };

const TABLES = new Set<string>(limites.tables);
const encodeur = new TextEncoder();

/** Characters as a person counts them: a code point outside the basic plane is one. */
function caracteres(texte: string): number {
  let n = 0;
  for (let i = 0; i < texte.length; i++) {
    const c = texte.charCodeAt(i);
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < texte.length) {
      const d = texte.charCodeAt(i + 1);
      if (d >= 0xdc00 && d <= 0xdfff) i++;
    }
    n++;
  }
  return n;
}

function message(cle: keyof typeof limites.messages, valeurs: Record<string, string | number>): string {
  return limites.messages[cle].replace(/\{(\w+)\}/g, (_, k: string) => String(valeurs[k] ?? ''));
}

export const estTableModule = (table: unknown): table is string => typeof table === 'string' && TABLES.has(table);

/**
 * Checks one record for a module table: a plain object with a text `id`, at most so many
 * fields, each holding a text, a finite number, a flag or nothing, no text past its
 * limit, and a bounded size. Answers the record unchanged, or the French reason.
 */
export function controlerFiche(table: unknown, valeur: unknown): ResultatControle {
  if (!estTableModule(table)) return { ok: false, message: message('table', { table: String(table) }) };
  if (valeur === null || typeof valeur !== 'object' || Array.isArray(valeur)) {
    return { ok: false, message: limites.messages.fiche };
  }
  const fiche = valeur as Record<string, unknown>;
  const id = fiche.id;
  if (typeof id !== 'string' || id === '') return { ok: false, message: limites.messages.identifiant };
  const longueurId = caracteres(id);
  if (longueurId > limites.identifiant_max) {
    return { ok: false, message: message('identifiant_long', { n: longueurId, max: limites.identifiant_max }) };
  }
  const cles = Object.keys(fiche);
  if (cles.length > limites.champs_max) {
    return { ok: false, message: message('champs', { n: cles.length, max: limites.champs_max }) };
  }
  for (const cle of cles) {
    const longueurCle = caracteres(cle);
    if (longueurCle > limites.nom_champ_max) {
      return { ok: false, message: message('nom_champ', { n: longueurCle, max: limites.nom_champ_max }) };
    }
    const v = fiche[cle];
    const scalaire =
      v === null ||
      v === undefined ||
      typeof v === 'string' ||
      typeof v === 'boolean' ||
      (typeof v === 'number' && Number.isFinite(v));
    if (!scalaire) return { ok: false, message: message('valeur', { cle }) };
    if (typeof v === 'string') {
      // A text can only be over its limit in characters when it is over it in code units.
      const n = v.length > limites.texte_max ? caracteres(v) : 0;
      if (n > limites.texte_max) return { ok: false, message: message('texte', { cle, n, max: limites.texte_max }) };
    }
  }
  const octets = encodeur.encode(JSON.stringify(fiche)).length;
  if (octets > limites.fiche_octets_max) {
    return { ok: false, message: message('taille', { n: octets, max: limites.fiche_octets_max }) };
  }
  return { ok: true, fiche: fiche as Fiche };
}
