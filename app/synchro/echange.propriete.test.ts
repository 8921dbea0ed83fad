// Two devices, each with its own store, make random creations, edits and deletions,
// then exchange packages both ways and resolve every conflict: they must end with the
// same records, nothing that both held and neither deleted may be lost, and both
// journals must still verify.
import { IDBFactory } from 'fake-indexeddb';
import { afterAll, describe, expect, it } from 'vitest';
import { fermerBase } from '../donnees/base';
import { oublierCopies } from '../donnees/cacheTables';
import { TABLES_MODULES } from '../donnees/catalogue';
import type { EntreeConflit } from '../donnees/conflits';
import { enregistrerFiche, lireTable, supprimerFiches } from '../donnees/fiches';
import { verifierJournal } from '../donnees/journal';
import type { Fiche } from '../donnees/types';
import { construirePaquet, importerPaquet, textePaquet } from './paquet';
import { resoudreConflitPaquet } from './resolution';

// Seeds that once failed stay here as regression cases.
const GRAINES_REGRESSION: number[] = [];
const GRAINES = [...GRAINES_REGRESSION, ...Array.from({ length: 100 }, (_, i) => 1000 + i * 7919)];
const OPERATIONS = 40;
const TABLES = TABLES_MODULES.slice(0, 2);

function aleatoire(graine: number) {
  let a = graine >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const globale = globalThis as { indexedDB: IDBFactory };
const initial = globale.indexedDB;
afterAll(async () => {
  await fermerBase();
  globale.indexedDB = initial;
});

/** Runs `f` against one device's own store. */
async function sur<T>(appareil: IDBFactory, f: () => Promise<T>): Promise<T> {
  await fermerBase();
  oublierCopies();
  globale.indexedDB = appareil;
  return f();
}

const etat = async () => {
  const r: Record<string, Fiche[]> = {};
  for (const t of TABLES) r[t] = await lireTable(t);
  return r;
};

async function operer(hasard: () => number, nom: string, supprimes: Set<string>) {
  for (let i = 0; i < OPERATIONS; i++) {
    const table = TABLES[Math.floor(hasard() * TABLES.length)];
    const fiches = await lireTable(table);
    const choix = hasard();
    if (choix < 0.4 || fiches.length === 0) {
      await enregistrerFiche(table, { designation: `${nom}-${i}`, quantite: Math.floor(hasard() * 100) }, nom);
    } else if (choix < 0.8) {
      const f = fiches[Math.floor(hasard() * fiches.length)];
      await enregistrerFiche(table, { id: f.id, designation: `${nom}-modif-${i}`, quantite: i }, nom);
    } else {
      const f = fiches[Math.floor(hasard() * fiches.length)];
      await supprimerFiches(table, [f.id], nom);
      supprimes.add(`${table}|${f.id}`);
    }
  }
}

/** `de` exports, `vers` imports and resolves every conflict at random. */
async function transmettre(de: IDBFactory, vers: IDBFactory, nom: string, hasard: () => number): Promise<void> {
  const texte = await sur(de, async () => textePaquet(await construirePaquet('ORV-test00', new Date())));
  return sur(vers, async () => {
    const r = await importerPaquet(texte, nom);
    const conflits: EntreeConflit[] = [...r.conflits];
    while (conflits.length) await resoudreConflitPaquet(conflits.shift()!, hasard() < 0.5 ? 'local' : 'distant', nom);
  });
}

describe('two devices exchanging packages', () => {
  it.each(GRAINES)('seed %i: both end with the same records and their journals verify', async (graine) => {
    const hasard = aleatoire(graine);
    const a = new IDBFactory();
    const b = new IDBFactory();
    // A common start: B receives A's first records.
    await sur(a, () => operer(hasard, 'awa', new Set()));
    await transmettre(a, b, 'bintou', hasard);
    const communs = await sur(b, etat);
    const supprimes = new Set<string>();
    await sur(a, () => operer(hasard, 'awa', supprimes));
    await sur(b, () => operer(hasard, 'bintou', supprimes));

    // A record deleted on one side and kept on the other is deleted then added back at
    // every import (markers go first), so the counts never reach zero: what must settle
    // is the content. One exchange each way is enough.
    await transmettre(a, b, 'bintou', hasard);
    await transmettre(b, a, 'awa', hasard);
    const [ea, eb] = [await sur(a, etat), await sur(b, etat)];
    expect(ea).toEqual(eb);
    for (const t of TABLES) {
      const presents = new Set(ea[t].map((f) => f.id));
      for (const f of communs[t]) if (!supprimes.has(`${t}|${f.id}`)) expect(presents.has(f.id)).toBe(true);
    }
    expect((await sur(a, verifierJournal)).intact).toBe(true);
    expect((await sur(b, verifierJournal)).intact).toBe(true);
  });
});
