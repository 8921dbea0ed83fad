// The journal's head kept outside the store: a deleted tail, which leaves a chain that
// still verifies, is detected; the head only moves forward.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { requete, transaction } from './base';
import { enregistrerFiche } from './fiches';
import {
  ajouterJournal,
  lireJournal,
  suivreTeteJournal,
  verifierJournal,
  verifierEntrees,
  type GardeTete,
  type TeteJournal,
} from './journal';
import { baseNeuve } from './test-outils';

let tete: TeteJournal | null;
let ecritures: TeteJournal[];
const garde: GardeTete = {
  lire: async () => tete,
  ecrire: async (t) => {
    tete = { ...t };
    ecritures.push(tete);
  },
};
let arreter: () => void = () => undefined;

/** Waits until the head has caught up with `n` entries (it follows each commit). */
async function teteA(n: number): Promise<void> {
  for (let i = 0; i < 200 && tete?.total !== n; i++) await new Promise((ok) => setTimeout(ok, 1));
  expect(tete?.total).toBe(n);
}

async function supprimerDernieres(n: number): Promise<void> {
  const entrees = await lireJournal();
  await transaction(['journal'], 'readwrite', async (tx) => {
    for (const e of entrees.slice(-n)) await requete(tx.objectStore('journal').delete(e.id));
  });
}

beforeEach(async () => {
  await baseNeuve();
  tete = null;
  ecritures = [];
  arreter = suivreTeteJournal(garde);
});
afterEach(() => arreter());

describe('journal head', () => {
  it('follows every committed entry, from a save as from a direct append', async () => {
    await ajouterJournal('awa', 'INITIALISATION', 'appareil_maitre', 'Boutique');
    await enregistrerFiche('clients_repertoire', { nom_complet: 'Awa' }, 'awa');
    await teteA(2);
    expect(tete?.dernier).toBe((await lireJournal())[1].hash_courant);
    expect(await verifierJournal()).toEqual({ intact: true, total: 2 });
  });

  it.each([
    ['the last entry', 1],
    ['the last three entries', 3],
    ['every entry', 5],
  ])('detects %s deleted, though the chain left still verifies', async (_nom, n) => {
    for (let i = 0; i < 5; i++) await ajouterJournal('awa', 'CREATION', `t:${i}`, `version=${i}`);
    await teteA(5);
    await supprimerDernieres(n);
    expect(verifierEntrees(await lireJournal()).intact).toBe(true);
    const r = await verifierJournal();
    expect(r).toEqual({ intact: false, total: 5 - n, anomalieIndex: 5 - n, manquantes: n });
  });

  it('does not move back over a deleted tail when new entries follow', async () => {
    for (let i = 0; i < 4; i++) await ajouterJournal('awa', 'CREATION', `t:${i}`, `version=${i}`);
    await teteA(4);
    await supprimerDernieres(2);
    // Two new entries bring the count back to four: the head must not take them.
    await ajouterJournal('awa', 'CREATION', 'apres', '1');
    await ajouterJournal('awa', 'CREATION', 'apres', '2');
    await new Promise((ok) => setTimeout(ok, 20));
    expect(tete?.total).toBe(4);
    const r = await verifierJournal();
    expect(r.intact).toBe(false);
    expect(r.anomalieIndex).toBe(3);
  });

  it('a store ahead of its head (page closed before the head was written) is intact', async () => {
    for (let i = 0; i < 3; i++) await ajouterJournal('awa', 'CREATION', `t:${i}`, `version=${i}`);
    await teteA(3);
    arreter();
    await ajouterJournal('awa', 'CREATION', 't:3', 'version=3');
    arreter = suivreTeteJournal(garde);
    await teteA(4);
    expect(await verifierJournal()).toEqual({ intact: true, total: 4 });
  });
});
