// Sync packages: this device's module tables and deletion markers as a plain JSON file
// for another device, and the import of such a file (markers first, then records).
import { cederLaMain } from '../commun/temps';
import produit from '../../produit.json';
import { octetsAleatoires, versHex } from '../commun/aleatoire';
import { ecrireLocal, lireLocal } from '../commun/stockage';
import { lireParLotsDans, requete, transaction } from '../donnees/base';
import { tableRemplacee } from '../donnees/cacheTables';
import { TABLES_MODULES, moduleParTable } from '../donnees/catalogue';
import type { EntreeConflit } from '../donnees/conflits';
import { CLE_TOMBSTONES, MAX_TOMBSTONES, type Tombstone } from '../donnees/fiches';
import { appliquerTombstonesDans } from '../donnees/tombstones';
import { controlerFiche, estTableModule } from '../donnees/controleEntrees';
import limites from '../../regles/limites_entrees.json';
import type { Fiche } from '../donnees/types';
import { numeroFiche } from './conflits';
import { fusionnerEnregistrements } from './fusion';

export interface PaquetSync {
  version_format: 1;
  appareil_emetteur: string;
  genere_le: string;
  tables: Record<string, Fiche[]>;
  tombstones: Tombstone[];
}

export const nomFichierPaquet = (ms: number) => `sync-${produit.prefixe.toLowerCase()}-${ms}.json`;

const CLE_APPAREIL = 'vestra-appareil-nom';

/** A short name for this device, drawn once and kept. */
export function nomAppareil(): string {
  const garde = lireLocal(CLE_APPAREIL);
  if (garde && /^[A-Z]{3}-[0-9a-f]{6}$/.test(garde)) return garde;
  const nom = `${produit.prefixe}-${versHex(octetsAleatoires(3))}`;
  ecrireLocal(CLE_APPAREIL, nom);
  return nom;
}

/** The package: module tables in catalogue order, records by ascending id, training records left out. */
export async function construirePaquet(appareil: string, maintenant: Date): Promise<PaquetSync> {
  return transaction([...TABLES_MODULES, 'meta'], 'readonly', async (tx) => {
    const tables: Record<string, Fiche[]> = {};
    for (const t of TABLES_MODULES) {
      tables[t] = (await lireParLotsDans<Fiche>(tx, t)).filter((f) => f.est_formation !== true);
    }
    const ligne = await requete(
      tx.objectStore('meta').get(CLE_TOMBSTONES) as IDBRequest<{ valeur?: unknown } | undefined>,
    );
    return {
      version_format: 1,
      appareil_emetteur: appareil,
      genere_le: maintenant.toISOString(),
      tables,
      tombstones: Array.isArray(ligne?.valeur) ? (ligne.valeur as Tombstone[]) : [],
    };
  });
}

const TRANCHE = 1000;

/** Lines of `JSON.stringify(v, null, 2)` pushed one level deeper. */
const indente = (v: unknown, marge: string) => marge + JSON.stringify(v, null, 2).replace(/\n/g, `\n${marge}`);

/**
 * Exactly `JSON.stringify(paquet, null, 2)`, built a slice of records at a time so a
 * package of tens of thousands of records never freezes the page.
 */
export async function textePaquet(p: PaquetSync): Promise<string> {
  const morceaux = [
    `{\n  "version_format": ${JSON.stringify(p.version_format)},\n`,
    `  "appareil_emetteur": ${JSON.stringify(p.appareil_emetteur)},\n`,
    `  "genere_le": ${JSON.stringify(p.genere_le)},\n`,
  ];
  const tables = Object.entries(p.tables);
  if (tables.length === 0) morceaux.push('  "tables": {},\n');
  else {
    morceaux.push('  "tables": {\n');
    for (let i = 0; i < tables.length; i++) {
      const [nom, fiches] = tables[i];
      const fin = i < tables.length - 1 ? ',\n' : '\n';
      if (fiches.length === 0) {
        morceaux.push(`    ${JSON.stringify(nom)}: []${fin}`);
        continue;
      }
      const lignes: string[] = [];
      for (let j = 0; j < fiches.length; j += TRANCHE) {
        for (const f of fiches.slice(j, j + TRANCHE)) lignes.push(indente(f, '      '));
        await cederLaMain();
      }
      morceaux.push(`    ${JSON.stringify(nom)}: [\n${lignes.join(',\n')}\n    ]${fin}`);
      await cederLaMain();
    }
    morceaux.push('  },\n');
  }
  morceaux.push(
    p.tombstones.length === 0
      ? '  "tombstones": []\n}'
      : `  "tombstones": [\n${p.tombstones.map((t) => indente(t, '    ')).join(',\n')}\n  ]\n}`,
  );
  return morceaux.join('');
}

export interface ResultatImport {
  ajoutes: number;
  remplaces: number;
  supprimes: number;
  conflits: EntreeConflit[];
}

export const MSG_INVALIDE = 'Fichier de synchronisation invalide.';
export const MSG_PAS_UN_PAQUET =
  "Ce fichier n'est pas un paquet de synchronisation : choisissez un fichier sync-….json exporté depuis l'écran Équipe.";
export const MSG_SAUVEGARDE =
  'Ce fichier est une sauvegarde chiffrée, pas un paquet de synchronisation : restaurez-la depuis les Paramètres (Sauvegarde et restauration).';
export const MSG_CHANGE_PENDANT =
  "Des fiches ont changé pendant la synchronisation : rien n'a été modifié. Importez le paquet à nouveau.";
export const MSG_RIEN_MODIFIE = "Rien n'a été modifié.";
/** Far above the package of a shop's whole data, far below what would exhaust the page's memory. */
export const TAILLE_MAX_PAQUET = 256 * 1024 * 1024;
export const MSG_PAQUET_TROP_GROS = `Fichier trop volumineux pour un paquet de synchronisation (256 Mo au plus). ${MSG_RIEN_MODIFIE}`;

/** A package refused before anything was applied; its message names the reason. */
export class PaquetRefuse extends Error {}

const estObjet = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

/** A package that passed every check: only module tables, only checked records and markers. */
export interface PaquetVerifie {
  tables: { table: string; fiches: Fiche[] }[];
  tombstones: Tombstone[];
}

// Markers are stamped by the exporting device: bounded like an identifier.
const MARQUEUR_TEXTE_MAX = limites.identifiant_max;

/** A marker of a module table as kept, or null when it names no record (an empty id deletes nothing). */
function marqueurVerifie(t: Record<string, unknown>, rang: number): Tombstone | null {
  if (t.id === undefined || t.id === null || t.id === '') return null;
  const texte = (v: unknown) => typeof v === 'string' && v.length <= MARQUEUR_TEXTE_MAX;
  const facultatif = (v: unknown) => v === undefined || texte(v);
  const table = String(t.table);
  if (!texte(t.id) || !facultatif(t.deleted_at) || !facultatif(t.deleted_by)) {
    throw new PaquetRefuse(
      `Paquet refusé : le marqueur de suppression n° ${rang} (${moduleParTable(table)?.nom ?? table}) est invalide. ${MSG_RIEN_MODIFIE}`,
    );
  }
  return {
    table,
    id: t.id as string,
    deleted_at: (t.deleted_at as string | undefined) ?? '',
    deleted_by: (t.deleted_by as string | undefined) ?? '',
  };
}

/** An encrypted backup file, recognised by its envelope members. */
const estSauvegarde = (p: Record<string, unknown>) =>
  !('tables' in p) && ('kdf' in p || 'algorithme' in p || ('iterations' in p && 'donnees' in p));

/**
 * Every check of a parsed package before anything is applied: what it is, each marker
 * of a module table, and each record of each module table through the shared record
 * check. Markers and members of tables this program does not have are left out.
 * Throws `PaquetRefuse` naming the first fault.
 */
export function verifierPaquet(valeur: unknown): PaquetVerifie {
  if (!estObjet(valeur)) throw new PaquetRefuse(MSG_INVALIDE);
  if (estSauvegarde(valeur)) throw new PaquetRefuse(MSG_SAUVEGARDE);
  if (!estObjet(valeur.tables) && !Array.isArray(valeur.tombstones)) throw new PaquetRefuse(MSG_PAS_UN_PAQUET);
  const tombstones: Tombstone[] = [];
  if (Array.isArray(valeur.tombstones)) {
    valeur.tombstones.forEach((t: unknown, i) => {
      const m = estObjet(t) && estTableModule(t.table) ? marqueurVerifie(t, i + 1) : null;
      if (m) tombstones.push(m);
    });
  }
  // An exporting device never holds more markers than it keeps.
  if (tombstones.length > MAX_TOMBSTONES) {
    throw new PaquetRefuse(
      `Paquet refusé : ${tombstones.length} marqueurs de suppression, ${MAX_TOMBSTONES} au plus. ${MSG_RIEN_MODIFIE}`,
    );
  }
  const tables: PaquetVerifie['tables'] = [];
  const membres = estObjet(valeur.tables) ? valeur.tables : {};
  for (const table of TABLES_MODULES) {
    const recus = membres[table];
    if (!Array.isArray(recus)) continue;
    const fiches: Fiche[] = [];
    recus.forEach((f: unknown, i) => {
      const c = controlerFiche(table, f);
      if (!c.ok) {
        throw new PaquetRefuse(
          `Paquet refusé : ${moduleParTable(table)?.nom ?? table}, fiche n° ${i + 1}${designationBrute(table, f)} — ${c.message} ${MSG_RIEN_MODIFIE}`,
        );
      }
      fiches.push(c.fiche);
    });
    tables.push({ table, fiches });
  }
  return { tables, tombstones };
}

/** " (VTE-2026-0001)" when the refused record has a readable number or id, else nothing. */
function designationBrute(table: string, f: unknown): string {
  if (!estObjet(f)) return '';
  const n = numeroFiche(table, { ...f, id: typeof f.id === 'string' ? f.id : '' });
  return n ? ` (${n})` : '';
}

const TRANCHE_ECRITURE = 500;

/** The merge of one table, a slice of the package at a time so long tables never freeze the page. */
async function fusionnerParTranches(locaux: Fiche[], recus: Fiche[], table: string) {
  const total = { ajoutes: [] as Fiche[], remplaces: [] as Fiche[], conflits: [] as EntreeConflit[] };
  for (let i = 0; i < recus.length; i += TRANCHE) {
    const r = fusionnerEnregistrements(locaux, recus.slice(i, i + TRANCHE), table);
    total.ajoutes.push(...r.ajoutes);
    total.remplaces.push(...r.remplaces);
    total.conflits.push(...r.conflits);
    await cederLaMain();
  }
  return total;
}

/** What a record looked like when the merge was computed: a later write changes it. */
const empreinte = (f: Fiche | undefined) =>
  f ? `${String(f.version_enregistrement)}|${String(f.modifie_le)}|${String(f.op_uuid)}` : '';

class ChangePendant extends Error {}

interface TableFusionnee {
  table: string;
  ecrites: Fiche[];
  /** Each written record's id with the fingerprint of the local record it was merged against. */
  attendues: Map<string, string>;
}

/**
 * Applies a checked package: markers first, then each module table's records (added
 * and replaced ones as they are), in ONE transaction, so a failure leaves the store as
 * it was. The merge is computed beforehand (in slices, the page keeps drawing) and the
 * transaction makes sure nothing it relies on changed meanwhile.
 */
export async function appliquerPaquet(p: PaquetVerifie, utilisateur: string): Promise<ResultatImport> {
  const noms = p.tables.map((t) => t.table);
  const locaux = await transaction(noms.length ? noms : ['meta'], 'readonly', async (tx) => {
    const r: Record<string, Fiche[]> = {};
    for (const t of noms) r[t] = await lireParLotsDans<Fiche>(tx, t);
    return r;
  });
  // The markers apply first: a record they delete is absent for the merge.
  const supprimees = new Set(p.tombstones.map((t) => `${t.table}|${t.id}`));
  const r: ResultatImport = { ajoutes: 0, remplaces: 0, supprimes: 0, conflits: [] };
  const fusionnees: TableFusionnee[] = [];
  for (const { table, fiches } of p.tables) {
    const restants = locaux[table].filter((f) => !supprimees.has(`${table}|${f.id}`));
    const parId = new Map(restants.map((f) => [f.id, f] as const));
    const fusion = await fusionnerParTranches(restants, fiches, table);
    const ecrites = [...fusion.ajoutes, ...fusion.remplaces];
    const attendues = new Map(ecrites.map((f) => [f.id, empreinte(parId.get(f.id))] as const));
    fusionnees.push({ table, ecrites, attendues });
    r.ajoutes += fusion.ajoutes.length;
    r.remplaces += fusion.remplaces.length;
    r.conflits.push(...fusion.conflits);
  }
  let supprimesParTable = new Map<string, string[]>();
  try {
    await transaction([...TABLES_MODULES, 'meta', 'journal'], 'readwrite', async (tx) => {
      supprimesParTable = await appliquerTombstonesDans(tx, p.tombstones, utilisateur);
      for (const { table, ecrites, attendues } of fusionnees) {
        const magasin = tx.objectStore(table);
        // A package may hold one id twice: the later one replaces what this run wrote.
        const deja = new Set<string>();
        for (let i = 0; i < ecrites.length; i += TRANCHE_ECRITURE) {
          const tranche = ecrites.slice(i, i + TRANCHE_ECRITURE);
          const actuelles = await Promise.all(
            tranche.map((f) => requete(magasin.get(f.id) as IDBRequest<Fiche | undefined>)),
          );
          tranche.forEach((f, j) => {
            if (!deja.has(f.id) && empreinte(actuelles[j]) !== attendues.get(f.id)) throw new ChangePendant();
          });
          for (const f of tranche) deja.add(f.id);
          let derniere: IDBRequest | null = null;
          for (const f of tranche) derniere = magasin.put(f);
          if (derniere) await requete(derniere);
        }
      }
    });
  } catch (e) {
    if (e instanceof ChangePendant) throw new PaquetRefuse(MSG_CHANGE_PENDANT);
    throw e;
  } finally {
    // Committed or not, the screens' copies are read again from the store.
    for (const t of TABLES_MODULES) tableRemplacee(t);
  }
  for (const ids of supprimesParTable.values()) r.supprimes += ids.length;
  return r;
}

/**
 * Imports a package's text: the whole package is checked, then applied in one
 * transaction. Throws `PaquetRefuse` (its message is for the user) when the file is
 * refused; any other failure (text that is not JSON, a store error) changed nothing.
 */
export async function importerPaquet(texte: string, utilisateur: string): Promise<ResultatImport> {
  let valeur: unknown;
  try {
    valeur = JSON.parse(texte);
  } catch {
    throw new PaquetRefuse(MSG_INVALIDE);
  }
  return appliquerPaquet(verifierPaquet(valeur), utilisateur);
}

export const MSG_ECHEC_STOCKAGE = `Synchronisation impossible : l'enregistrement dans la base a échoué. ${MSG_RIEN_MODIFIE}`;

/** The message for any failure of an import: a refusal says why; anything else failed in the store, in one transaction. */
export const messageEchecImport = (e: unknown) => (e instanceof PaquetRefuse ? e.message : MSG_ECHEC_STOCKAGE);

export const messageImport = (r: ResultatImport) =>
  `Synchronisation : ${r.ajoutes} ajouté(s), ${r.remplaces} mis à jour, ${r.supprimes} supprimé(s), ${r.conflits.length} conflit(s) à arbitrer.`;
