// Changes pulled from the team server wait in the store until applied. The server keeps
// handing a change over until the page confirms it stored the batch, so a batch may come
// twice: each change is numbered (`seq`) and one at or below the highest stored is
// skipped. Each change leaves the list in the same transaction that applies it.
import { requete, transaction } from '../donnees/base';
import { TABLES_MODULES } from '../donnees/catalogue';
import type { EntreeConflit } from '../donnees/conflits';
import { appliquerChangementEquipe, supprimerFiches } from '../donnees/fiches';
import type { Fiche } from '../donnees/types';
import type { MutationWifi } from './serveurWifi';

export const CLE_EN_ATTENTE = 'mutations_wifi_en_attente';
/** The highest `seq` stored, so that a batch handed over again is kept once. */
export const CLE_DERNIER_SEQ = 'mutations_wifi_dernier_seq';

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

const seqDe = (m: MutationWifi): number | null =>
  typeof m.seq === 'number' && Number.isSafeInteger(m.seq) && m.seq > 0 ? m.seq : null;

/**
 * Keeps a pulled batch, after whatever still waits from before. `lot` is the highest
 * `seq` the server holds: below what this page stored, the server started a new count
 * (its state was lost), and every change of the batch is new.
 */
export function garderMutations(mutations: readonly MutationWifi[], lot = 0): Promise<unknown> {
  if (mutations.length === 0) return Promise.resolve();
  return transaction(['meta'], 'readwrite', async (tx) => {
    const meta = tx.objectStore('meta');
    const liste = await lireDans(tx);
    const ligne = await requete(meta.get(CLE_DERNIER_SEQ) as IDBRequest<{ valeur?: unknown } | undefined>);
    let dernier = typeof ligne?.valeur === 'number' ? ligne.valeur : 0;
    if (lot > 0 && lot < dernier) dernier = 0;
    let n = liste.reduce((m, e) => Math.max(m, e.n), 0);
    let plusHaut = dernier;
    for (const mutation of mutations) {
      const seq = seqDe(mutation);
      if (seq !== null && seq <= dernier) continue;
      if (seq !== null) plusHaut = Math.max(plusHaut, seq);
      liste.push({ n: ++n, mutation });
    }
    await ecrireDans(tx, liste);
    await requete(meta.put({ cle: CLE_DERNIER_SEQ, valeur: plusHaut }));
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

export interface BilanApplication {
  /** Changes written to the store. */
  appliquees: number;
  /** Records changed here after the server's copy was made: the owner chooses. */
  conflits: EntreeConflit[];
  /** The reasons of the changes refused by the record check (each journalled). */
  refus: string[];
  /** Records saved, and ids deleted, per table, in the order applied. */
  enregistrees: { table: string; fiche: Fiche }[];
  supprimees: { table: string; id: string }[];
}

/**
 * Applies the waiting changes in order, each in its own transaction together with its
 * removal from the list: a change is applied once, whatever stops the run. A change the
 * store cannot take (missing members, unknown table) is dropped; a record the shared
 * check refuses is dropped with a journal entry; a record the owner changed meanwhile
 * becomes a conflict. A store failure stops the run; what remains waits for the next one.
 */
export async function appliquerEnAttente(): Promise<BilanApplication> {
  const liste = await transaction(['meta'], 'readonly', lireDans);
  const bilan: BilanApplication = { appliquees: 0, conflits: [], refus: [], enregistrees: [], supprimees: [] };
  for (const { n, mutation: m } of liste) {
    const table = texte(m.table);
    const utilisateur = texte(m.utilisateur) ?? 'collab_wifi';
    const id = texte(m.id);
    if (table && tables.has(table) && m.type === 'upsert' && m.record !== undefined && m.record !== null) {
      const r = await appliquerChangementEquipe(
        table,
        m.record,
        utilisateur,
        { base: m.base_version, force: m.force === true },
        retirer(n),
      );
      if (r.etat === 'applique') {
        bilan.appliquees++;
        bilan.enregistrees.push({ table, fiche: r.fiche });
      } else if (r.etat === 'conflit') {
        bilan.conflits.push({ table, id: r.stockee.id, local: r.stockee, distant: r.recue, source: 'wifi' });
      } else bilan.refus.push(r.message);
    } else if (table && tables.has(table) && m.type === 'delete' && id) {
      await supprimerFiches(table, [id], utilisateur, retirer(n));
      bilan.appliquees++;
      bilan.supprimees.push({ table, id });
    } else {
      await transaction(['meta'], 'readwrite', retirer(n));
    }
  }
  return bilan;
}
