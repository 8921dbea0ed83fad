// Sync packages: this device's module tables and deletion markers as a plain JSON file
// for another device, and the import of such a file (markers first, then records).
import { cederLaMain } from '../commun/temps';
import produit from '../../produit.json';
import { octetsAleatoires, versHex } from '../commun/aleatoire';
import { ecrireLocal, lireLocal } from '../commun/stockage';
import { lireParLotsDans, requete, transaction } from '../donnees/base';
import { tableRemplacee } from '../donnees/cacheTables';
import { TABLES_MODULES } from '../donnees/catalogue';
import type { EntreeConflit } from '../donnees/conflits';
import { CLE_TOMBSTONES, type Tombstone } from '../donnees/fiches';
import { appliquerTombstones } from '../donnees/tombstones';
import type { Fiche } from '../donnees/types';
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

const estObjet = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

const TRANCHE_ECRITURE = 500;

/** One bulk write of records as they are; the page keeps drawing between slices. */
async function ecrireTelles(table: string, fiches: readonly Fiche[]): Promise<void> {
  if (fiches.length === 0) return;
  try {
    await transaction([table], 'readwrite', async (tx) => {
      const magasin = tx.objectStore(table);
      for (let i = 0; i < fiches.length; i += TRANCHE_ECRITURE) {
        let derniere: IDBRequest | null = null;
        for (const f of fiches.slice(i, i + TRANCHE_ECRITURE)) derniere = magasin.put(f);
        if (derniere) await requete(derniere);
      }
    });
  } finally {
    tableRemplacee(table);
  }
}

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

/**
 * Imports a package's text: deletion markers first, then each module table's records
 * (added and replaced ones written as they are, one bulk write each). Fails on text
 * that is not JSON or on a store error; what was done before stays done.
 */
export async function importerPaquet(texte: string, utilisateur: string): Promise<ResultatImport> {
  const paquet: unknown = JSON.parse(texte);
  const p = estObjet(paquet) ? paquet : {};
  const r: ResultatImport = { ajoutes: 0, remplaces: 0, supprimes: 0, conflits: [] };
  if (Array.isArray(p.tombstones) && p.tombstones.length > 0) {
    r.supprimes = await appliquerTombstones(p.tombstones as Tombstone[], utilisateur);
  }
  const tables = estObjet(p.tables) ? p.tables : {};
  for (const table of TABLES_MODULES) {
    const recus = tables[table];
    if (!Array.isArray(recus)) continue;
    // A record must be an object with an identifier to be matched and written.
    if (!recus.every((f) => estObjet(f) && typeof f.id === 'string')) throw new Error(`Fiche invalide dans ${table}`);
    const locaux = await transaction([table], 'readonly', (tx) => lireParLotsDans<Fiche>(tx, table));
    const fusion = await fusionnerParTranches(locaux, recus as Fiche[], table);
    await ecrireTelles(table, fusion.ajoutes);
    r.ajoutes += fusion.ajoutes.length;
    await ecrireTelles(table, fusion.remplaces);
    r.remplaces += fusion.remplaces.length;
    r.conflits.push(...fusion.conflits);
  }
  return r;
}

export const messageImport = (r: ResultatImport) =>
  `Synchronisation : ${r.ajoutes} ajouté(s), ${r.remplaces} mis à jour, ${r.supprimes} supprimé(s), ${r.conflits.length} conflit(s) à arbitrer.`;
