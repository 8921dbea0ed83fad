import { beforeEach, describe, expect, it, vi } from 'vitest';
import { requete, transaction } from './base';
import {
  HASH_INITIAL,
  ajouterJournal,
  hashChaine,
  horodatageSuivant,
  lireJournal,
  lireJournalRecent,
  verifierJournal,
} from './journal';
import type { EntreeJournal } from './journal';
import { baseNeuve } from './test-outils';

beforeEach(baseNeuve);

async function modifierEntree(id: string, changer: (e: EntreeJournal) => void) {
  await transaction(['journal'], 'readwrite', async (tx) => {
    const magasin = tx.objectStore('journal');
    const e = (await requete(magasin.get(id))) as EntreeJournal;
    changer(e);
    await requete(magasin.put(e));
  });
}

describe('journal', () => {
  it('chains entries from 64 zeros with SHA-256 of the joined fields', async () => {
    const a = await ajouterJournal('awa', 'INITIALISATION', 'appareil_maitre', 'Boutique Élan');
    const b = await ajouterJournal('awa', 'MAJ_PARAMETRES', 'structure', 'nb=3');
    expect(a.hash_precedent).toBe(HASH_INITIAL);
    expect(b.hash_precedent).toBe(a.hash_courant);
    expect(a.hash_courant).toMatch(/^[0-9a-f]{64}$/);
    // Known digest of a fixed content, computed independently (sha256sum).
    expect(
      hashChaine({
        hash_precedent: HASH_INITIAL,
        horodatage: '2026-01-01T00:00:00.000Z',
        utilisateur: 'awa',
        action: 'CREATION',
        cible: 't:1',
        details: 'version=1',
      }),
    ).toBe('ffa5b5d420be49e70b4aeeb13510637066bab90f346fccd8fffff845ce35940b');
    expect(
      hashChaine({
        hash_precedent: HASH_INITIAL,
        horodatage: '2026-01-01T00:00:00.000Z',
        utilisateur: 'Éloïse',
        action: 'CRÉATION',
        cible: 't:1',
        details: 'version=1',
      }),
    ).toBe('d8be8ee372d299dd15a60f635bcb4f3b6b316685a11c7f40b910e0f4781e450d');
    expect(await verifierJournal()).toEqual({ intact: true, total: 2 });
  });

  it('reports an empty journal as intact', async () => {
    expect(await verifierJournal()).toEqual({ intact: true, total: 0 });
    expect(await lireJournalRecent(80)).toEqual([]);
  });

  it.each([
    [
      'one character of a middle entry changed',
      async (e: EntreeJournal[]) =>
        modifierEntree(e[2].id, (x) => {
          x.details = x.details.replace('2', '9');
        }),
      2,
    ],
    [
      'a middle entry deleted',
      async (e: EntreeJournal[]) =>
        transaction(['journal'], 'readwrite', async (tx) => {
          await requete(tx.objectStore('journal').delete(e[2].id));
        }),
      2,
    ],
    [
      'a digest rewritten',
      async (e: EntreeJournal[]) =>
        modifierEntree(e[1].id, (x) => {
          x.hash_courant = '0'.repeat(64);
        }),
      1,
    ],
  ])('detects %s', async (_nom, alterer, index) => {
    for (let i = 0; i < 5; i++) await ajouterJournal('awa', 'CREATION', `t:${i}`, `version=${i}`);
    await alterer(await lireJournal());
    const r = await verifierJournal();
    expect(r.intact).toBe(false);
    expect(r.anomalieIndex).toBe(index);
  });

  it('keeps appending order in one millisecond and when the clock goes back', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    try {
      vi.setSystemTime(new Date('2026-05-01T10:00:00.000Z'));
      for (let i = 0; i < 4; i++) await ajouterJournal('awa', 'CREATION', 'meme_ms', String(i));
      vi.setSystemTime(new Date('2026-04-01T10:00:00.000Z'));
      await ajouterJournal('awa', 'CREATION', 'horloge_reculee', '4');
    } finally {
      vi.useRealTimers();
    }
    const entrees = await lireJournal();
    expect(entrees.map((e) => e.details)).toEqual(['0', '1', '2', '3', '4']);
    expect(entrees[4].horodatage).toBe('2026-05-01T10:00:00.004Z');
    expect((await verifierJournal()).intact).toBe(true);
    expect((await lireJournalRecent(2)).map((e) => e.details)).toEqual(['4', '3']);
  });

  it.each([
    [undefined, '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z'],
    ['2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.001Z'],
    ['2026-01-01T00:00:00.999Z', '2025-12-31T00:00:00.000Z', '2026-01-01T00:00:01.000Z'],
    ['2026-01-01T00:00:00.000Z', '2026-02-01T00:00:00.000Z', '2026-02-01T00:00:00.000Z'],
  ])('timestamp after %s at %s is %s', (precedent, maintenant, attendu) => {
    expect(horodatageSuivant(precedent, new Date(maintenant))).toBe(attendu);
  });
});
