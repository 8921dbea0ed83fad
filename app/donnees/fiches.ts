// Saves and deletions of module records. Each one commits the record, the deletion
// markers and its journal entry in one transaction, or nothing at all.
import { nouvelUuid } from '../commun/aleatoire';
import { dateDuJour, maintenantIso } from '../commun/temps';
import { MODULES, evaluerCalcules, moduleParTable } from './catalogue';
import { requete, transaction, lireTout } from './base';
import { ajouterJournal, ajouterJournalDans } from './journal';
import type { Fiche, Module, Valeurs } from './types';

export interface Tombstone {
  table: string;
  id: string;
  deleted_at: string;
  deleted_by: string;
}

export const CLE_TOMBSTONES = 'tombstones_sync';
export const MAX_TOMBSTONES = 2000;

function tableModule(table: string): string {
  if (!moduleParTable(table)) throw new Error(`Table inconnue : ${table}`);
  return table;
}

const texteNonVide = (v: unknown): string | null =>
  v === undefined || v === null || String(v) === '' ? null : String(v);

async function lireTombstonesDans(tx: IDBTransaction): Promise<Tombstone[]> {
  const ligne = await requete(
    tx.objectStore('meta').get(CLE_TOMBSTONES) as IDBRequest<{ valeur?: unknown } | undefined>,
  );
  return Array.isArray(ligne?.valeur) ? (ligne.valeur as Tombstone[]) : [];
}

function ecrireTombstonesDans(tx: IDBTransaction, liste: Tombstone[]): Promise<IDBValidKey> {
  return requete(tx.objectStore('meta').put({ cle: CLE_TOMBSTONES, valeur: liste.slice(-MAX_TOMBSTONES) }));
}

/** Saves a record (creation or merge over the stored one). A replay of the same
 * `op_uuid` returns the stored record untouched. */
export async function enregistrerFiche(
  table: string,
  fiche: Valeurs,
  utilisateur: string,
  formation = false,
): Promise<Fiche> {
  tableModule(table);
  const maintenant = maintenantIso();
  const id = texteNonVide(fiche.id) ?? nouvelUuid();
  const opUuid = texteNonVide(fiche.op_uuid) ?? nouvelUuid();
  return transaction([table, 'journal', 'meta'], 'readwrite', async (tx) => {
    const magasin = tx.objectStore(table);
    const stockee = await requete(magasin.get(id) as IDBRequest<Fiche | undefined>);
    if (stockee && stockee.op_uuid === opUuid) return stockee;
    const versionStockee = Number(stockee?.version_enregistrement);
    const nouvelle: Fiche = {
      ...(stockee ?? {}),
      ...fiche,
      id,
      op_uuid: opUuid,
      version_enregistrement: stockee && Number.isFinite(versionStockee) && versionStockee > 0 ? versionStockee + 1 : 1,
      cree_le: stockee?.cree_le ?? maintenant,
      modifie_le: maintenant,
      est_formation: formation,
    };
    await requete(magasin.put(nouvelle));
    if (!formation) {
      const tombstones = await lireTombstonesDans(tx);
      const restants = tombstones.filter((t) => !(t.table === table && t.id === id));
      if (restants.length !== tombstones.length) await ecrireTombstonesDans(tx, restants);
      await ajouterJournalDans(
        tx,
        utilisateur,
        stockee ? 'MODIFICATION' : 'CREATION',
        `${table}:${id}`,
        `version=${nouvelle.version_enregistrement}`,
      );
    }
    return nouvelle;
  });
}

/** Deletes records and leaves a deletion marker for each id given. */
export async function supprimerFiches(table: string, ids: string[], utilisateur: string): Promise<number> {
  tableModule(table);
  if (ids.length === 0) return 0;
  const maintenant = maintenantIso();
  return transaction([table, 'journal', 'meta'], 'readwrite', async (tx) => {
    const magasin = tx.objectStore(table);
    for (const id of ids) magasin.delete(id);
    const parCle = new Map<string, Tombstone>();
    for (const t of await lireTombstonesDans(tx)) parCle.set(`${t.table}|${t.id}`, t);
    for (const id of ids) {
      parCle.set(`${table}|${id}`, { table, id, deleted_at: maintenant, deleted_by: utilisateur });
    }
    await ecrireTombstonesDans(tx, [...parCle.values()]);
    await ajouterJournalDans(tx, utilisateur, 'SUPPRESSION_GROUPEE', table, `nb=${ids.length}`);
    return ids.length;
  });
}

export async function lireTombstones(): Promise<Tombstone[]> {
  const ligne = await transaction(['meta'], 'readonly', (tx) =>
    requete(tx.objectStore('meta').get(CLE_TOMBSTONES) as IDBRequest<{ valeur?: unknown } | undefined>),
  );
  return Array.isArray(ligne?.valeur) ? (ligne.valeur as Tombstone[]) : [];
}

/** Whole module table. */
export function lireTable(table: string): Promise<Fiche[]> {
  return lireTout<Fiche>(tableModule(table));
}

// Sample dates are the day the application was started.
const DATE_DEMARRAGE = dateDuJour();

function avecDates(m: Module, valeurs: Valeurs): Valeurs {
  const resultat = { ...valeurs };
  for (const c of m.champs) if (c.type === 'date') resultat[c.cle] = DATE_DEMARRAGE;
  return resultat;
}

/** Writes the sample records that are not there yet; returns how many were written. */
export async function genererExemples(utilisateur: string): Promise<number> {
  const maintenant = maintenantIso();
  let ecrits = 0;
  for (const m of MODULES) {
    for (let n = 1; n <= m.exemples.length; n++) {
      const id = `ex-${m.id}-${n}`;
      const ajoute = await transaction([m.table], 'readwrite', async (tx) => {
        const magasin = tx.objectStore(m.table);
        if ((await requete(magasin.count(id))) > 0) return false;
        await requete(
          magasin.put({
            ...evaluerCalcules(m, avecDates(m, m.exemples[n - 1])),
            id,
            op_uuid: `op-${id}`,
            version_enregistrement: 1,
            cree_le: maintenant,
            modifie_le: maintenant,
            est_exemple: true,
            est_formation: false,
          }),
        );
        return true;
      });
      if (ajoute) ecrits++;
    }
  }
  await ajouterJournal(utilisateur, 'GENERATION_EXEMPLES', 'tous_modules', `nb=${ecrits}`);
  return ecrits;
}

/** Deletes every record still flagged as a sample; no deletion markers are written. */
export async function effacerExemples(utilisateur: string): Promise<number> {
  let total = 0;
  for (const m of MODULES) {
    total += await transaction([m.table], 'readwrite', async (tx) => {
      const magasin = tx.objectStore(m.table);
      const fiches = await requete(magasin.getAll() as IDBRequest<Fiche[]>);
      const ids = fiches.filter((f) => f.est_exemple === true).map((f) => f.id);
      for (const id of ids) magasin.delete(id);
      return ids.length;
    });
  }
  await ajouterJournal(utilisateur, 'EFFACEMENT_EXEMPLES', 'tous_modules', `nb=${total}`);
  return total;
}
