// Changes pulled from the team server wait in the store until applied: the server hands
// each one over only once, so a failure or a closed window in the middle of a batch must
// not lose the rest. Each change leaves the list in the same transaction that applies it.
import { requete, transaction } from '../donnees/base';
import { TABLES_MODULES } from '../donnees/catalogue';
import { enregistrerFiche, supprimerFiches } from '../donnees/fiches';
import type { MutationWifi } from './serveurWifi';

export const CLE_EN_ATTENTE = 'mutations_wifi_en_attente';

interface EnAttente {
  n: number;
  mutation: MutationWifi;
}

async function lireDans(tx: IDBTransaction): Promise<EnAttente[]> {
  const ligne = await requete(
    tx.objectStore('meta').get(CLE_EN_ATTENTE) as IDBRequest<{ valeur?: unknown } | undefined>,
  );
  return Array.isArray(ligne?.valeur) ? (ligne.valeur as EnAttente[]) : [];
}

const ecrireDans = (tx: IDBTransaction, liste: EnAttente[]) =>
  requete(tx.objectStore('meta').put({ cle: CLE_EN_ATTENTE, valeur: liste }));

/** Keeps a pulled batch, after whatever still waits from before. */
export function garderMutations(mutations: readonly MutationWifi[]): Promise<unknown> {
  if (mutations.length === 0) return Promise.resolve();
  return transaction(['meta'], 'readwrite', async (tx) => {
    const liste = await lireDans(tx);
    let n = liste.reduce((m, e) => Math.max(m, e.n), 0);
    for (const mutation of mutations) liste.push({ n: ++n, mutation });
    await ecrireDans(tx, liste);
  });
}

export function mutationsEnAttente(): Promise<MutationWifi[]> {
  return transaction(['meta'], 'readonly', async (tx) => (await lireDans(tx)).map((e) => e.mutation));
}

/** Removes one waiting change inside the caller's transaction. */
const retirer = (n: number) => async (tx: IDBTransaction) =>
  ecrireDans(
    tx,
    (await lireDans(tx)).filter((e) => e.n !== n),
  );

const texte = (v: unknown) => (typeof v === 'string' && v !== '' ? v : null);
const tables = new Set<string>(TABLES_MODULES);

/**
 * Applies the waiting changes in order, each in its own transaction together with its
 * removal from the list: a change is applied once, whatever stops the run. A change the
 * store cannot take (missing members, unknown table) is dropped. A store failure stops
 * the run; what remains waits for the next one. Answers how many were applied.
 */
export async function appliquerEnAttente(): Promise<number> {
  const liste = await transaction(['meta'], 'readonly', lireDans);
  let appliquees = 0;
  for (const { n, mutation: m } of liste) {
    const table = texte(m.table);
    const utilisateur = texte(m.utilisateur) ?? 'collab_wifi';
    const record = m.record && typeof m.record === 'object' && !Array.isArray(m.record) ? m.record : null;
    const id = texte(m.id);
    if (table && tables.has(table) && m.type === 'upsert' && record) {
      await enregistrerFiche(table, record as Record<string, unknown>, utilisateur, false, retirer(n));
      appliquees++;
    } else if (table && tables.has(table) && m.type === 'delete' && id) {
      await supprimerFiches(table, [id], utilisateur, retirer(n));
      appliquees++;
    } else {
      await transaction(['meta'], 'readwrite', retirer(n));
    }
  }
  return appliquees;
}
