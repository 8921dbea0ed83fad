// Append-only audit journal whose entries are chained by SHA-256.
// The digest is computed synchronously: inside a store transaction, awaiting a
// WebCrypto promise would let the transaction commit before the entry is added.
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex, utf8ToBytes } from '@noble/hashes/utils.js';
import { nouvelUuid } from '../commun/aleatoire';
import { requete, transaction } from './base';

export interface EntreeJournal {
  id: string;
  horodatage: string;
  utilisateur: string;
  action: string;
  cible: string;
  details: string;
  hash_precedent: string;
  hash_courant: string;
}

export interface ResultatVerification {
  intact: boolean;
  total: number;
  anomalieIndex?: number;
}

export const HASH_INITIAL = '0'.repeat(64);

export function hashChaine(e: Omit<EntreeJournal, 'id' | 'hash_courant'>): string {
  const contenu = [e.hash_precedent, e.horodatage, e.utilisateur, e.action, e.cible, e.details].join('|');
  return bytesToHex(sha256(utf8ToBytes(contenu)));
}

/** A timestamp strictly after `precedent`, so reading order stays the order of appending
 * even when two entries fall in the same millisecond or the clock goes back. */
export function horodatageSuivant(precedent: string | undefined, maintenant: Date = new Date()): string {
  if (!precedent) return maintenant.toISOString();
  const apres = Date.parse(precedent) + 1;
  return new Date(Math.max(maintenant.getTime(), Number.isFinite(apres) ? apres : 0)).toISOString();
}

function derniereEntree(tx: IDBTransaction): Promise<EntreeJournal | undefined> {
  const index = tx.objectStore('journal').index('horodatage');
  return new Promise((ok, ko) => {
    const r = index.openCursor(null, 'prev');
    r.onsuccess = () => ok((r.result?.value as EntreeJournal | undefined) ?? undefined);
    r.onerror = () => ko(r.error);
  });
}

/**
 * Appends one entry inside a transaction that includes the `journal` store. A caller
 * that appends several entries in one transaction may pass the entry it appended last
 * (nothing else can append meanwhile), which saves reading it back.
 */
export async function ajouterJournalDans(
  tx: IDBTransaction,
  utilisateur: string,
  action: string,
  cible: string,
  details: string,
  derniere?: EntreeJournal,
): Promise<EntreeJournal> {
  const precedente = derniere ?? (await derniereEntree(tx));
  const base = {
    horodatage: horodatageSuivant(precedente?.horodatage),
    utilisateur: String(utilisateur),
    action: String(action),
    cible: String(cible),
    details: String(details),
    hash_precedent: precedente?.hash_courant ?? HASH_INITIAL,
  };
  const entree: EntreeJournal = { id: nouvelUuid(), ...base, hash_courant: hashChaine(base) };
  await requete(tx.objectStore('journal').add(entree));
  return entree;
}

export function ajouterJournal(
  utilisateur: string,
  action: string,
  cible: string,
  details: string,
): Promise<EntreeJournal> {
  return transaction(['journal'], 'readwrite', (tx) => ajouterJournalDans(tx, utilisateur, action, cible, details));
}

/** All entries, oldest first (timestamp, then id). */
export function lireJournal(): Promise<EntreeJournal[]> {
  return transaction(['journal'], 'readonly', (tx) =>
    requete(tx.objectStore('journal').index('horodatage').getAll() as IDBRequest<EntreeJournal[]>),
  );
}

export function verifierEntrees(entrees: EntreeJournal[]): ResultatVerification {
  let attendu = HASH_INITIAL;
  for (let i = 0; i < entrees.length; i++) {
    const e = entrees[i];
    if (e.hash_precedent !== attendu || hashChaine(e) !== e.hash_courant) {
      return { intact: false, total: entrees.length, anomalieIndex: i };
    }
    attendu = e.hash_courant;
  }
  return { intact: true, total: entrees.length };
}

export async function verifierJournal(): Promise<ResultatVerification> {
  return verifierEntrees(await lireJournal());
}

/** The n newest entries, newest first. */
export function lireJournalRecent(n: number): Promise<EntreeJournal[]> {
  return transaction(
    ['journal'],
    'readonly',
    (tx) =>
      new Promise<EntreeJournal[]>((ok, ko) => {
        const entrees: EntreeJournal[] = [];
        if (n <= 0) {
          ok(entrees);
          return;
        }
        const r = tx.objectStore('journal').index('horodatage').openCursor(null, 'prev');
        r.onsuccess = () => {
          const c = r.result;
          if (!c) {
            ok(entrees);
            return;
          }
          entrees.push(c.value as EntreeJournal);
          if (entrees.length >= n) ok(entrees);
          else c.continue();
        };
        r.onerror = () => ko(r.error);
      }),
  );
}
