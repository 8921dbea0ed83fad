// Account members the team server changed itself (a collaborator chose a password or a
// PIN at first sign-in): the server hands over only those members, and the page lays them
// over its stored account. Whether an account is active and its role are the page's word
// alone: a pull never brings a withdrawn account back, nor gives it a secret again (what
// the server changed before the withdrawal reached it is dropped).
import { requete, transaction } from '../donnees/base';

const RESERVES = new Set(['id', 'actif', 'role']);

/** Merges each partial account into the stored one; unknown ids are ignored. Answers how many changed. */
export function fusionnerComptesServeur(partiels: readonly unknown[]): Promise<number> {
  return transaction(['comptes'], 'readwrite', async (tx) => {
    const magasin = tx.objectStore('comptes');
    let n = 0;
    for (const p of partiels) {
      if (!p || typeof p !== 'object' || Array.isArray(p)) continue;
      const partiel = p as Record<string, unknown>;
      if (typeof partiel.id !== 'string' || partiel.id === '') continue;
      const stocke = await requete(magasin.get(partiel.id) as IDBRequest<Record<string, unknown> | undefined>);
      if (!stocke || stocke.actif !== true) continue;
      const suite = { ...stocke };
      for (const [cle, valeur] of Object.entries(partiel)) if (!RESERVES.has(cle)) suite[cle] = valeur;
      await requete(magasin.put(suite));
      n++;
    }
    return n;
  });
}
