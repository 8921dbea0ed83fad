import { beforeEach, describe, expect, it } from 'vitest';
import { ecouterEcritures, requete, transaction } from './base';
import { enregistrerFiche } from './fiches';
import { baseNeuve } from './test-outils';

beforeEach(baseNeuve);

describe('write signal', () => {
  it('tells of a committed write with its stores, never of a read or an aborted write', async () => {
    const entendus: string[][] = [];
    const arreter = ecouterEcritures((m) => entendus.push([...m]));
    await enregistrerFiche('clients_repertoire', { nom_complet: 'Okemba' }, 'awa');
    await transaction(['meta'], 'readonly', (tx) => requete(tx.objectStore('meta').get('x')));
    await expect(
      transaction(['meta'], 'readwrite', async (tx) => {
        await requete(tx.objectStore('meta').put({ cle: 'x', valeur: 1 }));
        throw new Error('refusé');
      }),
    ).rejects.toThrow('refusé');
    expect(entendus).toEqual([['clients_repertoire', 'journal', 'meta']]);
    arreter();
    await enregistrerFiche('clients_repertoire', { nom_complet: 'Mabiala' }, 'awa');
    expect(entendus).toHaveLength(1);
  });

  it('a listener that fails neither hides the write from the others nor fails the caller', async () => {
    let vu = 0;
    const a = ecouterEcritures(() => {
      throw new Error('écouteur en panne');
    });
    const b = ecouterEcritures(() => vu++);
    await expect(enregistrerFiche('clients_repertoire', { nom_complet: 'Ngoma' }, 'awa')).resolves.toBeTruthy();
    expect(vu).toBe(1);
    a();
    b();
  });
});
