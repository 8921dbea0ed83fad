// CSV files of the module lists, without React and without the store: the exported
// text, the reading of a file (quotes may hold separators and line breaks), the column
// matching, number cells, and the import run in slices with the saving handed in.
import { evaluerCalcules } from '../donnees/catalogue';
import { dateFr } from '../commun/temps';
import type { Champ, Module, Valeurs } from '../donnees/types';

export const BOM = '\uFEFF';
export const TYPE_CSV = 'text/csv;charset=utf-8';

export const MSG_LECTEUR_IMPORT = 'Rôle Lecteur : import CSV refusé.';
export const MSG_AUCUNE_DONNEE = 'Le fichier CSV ne contient aucune donnée à importer.';
export const MSG_ILLISIBLE = "Impossible de lire ce fichier CSV. Vérifiez l'encodage UTF-8 et les colonnes.";

export const messageImport = (n: number) => `${n} ligne(s) importée(s) depuis le fichier CSV.`;
export const messageExport = (n: number, messageFichier: string) => `${n} ligne(s) CSV exportée(s). ${messageFichier}`;
export const messageProgression = (faites: number, total: number) =>
  `Import CSV en cours : ${faites} / ${total} ligne(s)…`;

// ------------------------------------------------------------- writing

/** One cell: quoted (inner quotes doubled) when it holds a separator, a quote or a line break. */
export function guillemetsCsv(valeur: unknown): string {
  const texte = valeur === undefined || valeur === null ? '' : String(valeur);
  return /[;"\r\n]/.test(texte) ? `"${texte.replace(/"/g, '""')}"` : texte;
}

/** The whole file: byte order mark, the labels' line, one line per record; CR LF between lines. */
export function texteExportCsv(module: Module, fiches: readonly Valeurs[]): string {
  const lignes = [module.champs.map((c) => guillemetsCsv(c.libelle)).join(';')];
  for (const f of fiches) lignes.push(module.champs.map((c) => guillemetsCsv(f[c.cle])).join(';'));
  return BOM + lignes.join('\r\n');
}

/** "module1-20-11-2026.csv": the module and today's local date. */
export function nomFichierCsv(moduleId: string, aujourdhui: Date = new Date()): string {
  return `${moduleId}-${dateFr(aujourdhui).replace(/\//g, '-')}.csv`;
}

// ------------------------------------------------------------- reading

/**
 * The file's text. Anything that is not valid UTF-8 (a spreadsheet's Windows-1252
 * export, say) is refused rather than imported with garbled letters. A leading byte
 * order mark is dropped.
 */
export function decoderCsv(octets: ArrayBuffer | Uint8Array): string {
  const texte = new TextDecoder('utf-8', { fatal: true }).decode(octets);
  return texte.startsWith(BOM) ? texte.slice(1) : texte;
}

const GUILLEMET = 34;
const LF = 10;
const CR = 13;

/**
 * The records of a CSV text, each as its raw text. A record ends at LF or CR LF
 * outside quotes; a line break inside quotes belongs to the cell, so a multi-line
 * note comes back as one cell. Records holding only white space are dropped.
 */
export function decouperEnregistrementsCsv(texte: string): string[] {
  const enregistrements: string[] = [];
  let debut = 0;
  let entreGuillemets = false;
  const garder = (fin: number) => {
    const brut = texte.slice(debut, fin > debut && texte.charCodeAt(fin - 1) === CR ? fin - 1 : fin);
    if (brut.trim() !== '') enregistrements.push(brut);
  };
  for (let i = 0; i < texte.length; i++) {
    const c = texte.charCodeAt(i);
    if (c === GUILLEMET) entreGuillemets = !entreGuillemets;
    else if (c === LF && !entreGuillemets) {
      garder(i);
      debut = i + 1;
    }
  }
  garder(texte.length);
  return enregistrements;
}

/** The cells of one record; quotes may start anywhere in a cell, cells are trimmed. */
export function lireLigneCsv(ligne: string, separateur: string): string[] {
  const cellules: string[] = [];
  let cellule = '';
  let entreGuillemets = false;
  for (let i = 0; i < ligne.length; i++) {
    const c = ligne[i];
    if (entreGuillemets) {
      if (c === '"') {
        if (ligne[i + 1] === '"') {
          cellule += '"';
          i++;
        } else {
          entreGuillemets = false;
        }
      } else {
        cellule += c;
      }
    } else if (c === '"') {
      entreGuillemets = true;
    } else if (c === separateur) {
      cellules.push(cellule.trim());
      cellule = '';
    } else {
      cellule += c;
    }
  }
  cellules.push(cellule.trim());
  return cellules;
}

/** ";" when the heading line holds one anywhere, "," otherwise (a spreadsheet's comma file). */
export function separateurCsv(entete: string): ';' | ',' {
  return entete.includes(';') ? ';' : ',';
}

const cleComparee = (t: string) => t.normalize('NFC').toLowerCase();

/** The field each column fills: the first whose key or label equals the heading in any case; null to ignore it. */
export function colonnesImport(module: Module, entetes: readonly string[]): (Champ | null)[] {
  return entetes.map((e) => {
    const h = cleComparee(e);
    return module.champs.find((c) => cleComparee(c.cle) === h || cleComparee(c.libelle) === h) ?? null;
  });
}

const TYPES_NOMBRE: ReadonlySet<string> = new Set(['entier', 'decimal', 'montant']);
const NOMBRE = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;

/** "12 500" → 12500, "12,5" → 12.5; anything else that is not a plain number → 0. */
export function lireNombreCsv(cellule: string): number {
  const t = cellule.replace(/\s+/g, '').replace(',', '.');
  if (!NOMBRE.test(t)) return 0;
  const n = Number(t);
  return Number.isFinite(n) ? n : 0;
}

const vide = (v: unknown) => v === undefined || v === null || v === '';

/**
 * A new record from one line: the matched cells (numbers read, other text as is), then
 * the automatic values of the fields left empty and the computed fields. No id is taken
 * from the file, so every line makes a new record.
 */
export function ficheDepuisCellules(
  module: Module,
  colonnes: readonly (Champ | null)[],
  cellules: readonly string[],
  maintenant: Date,
): Valeurs {
  const fiche: Valeurs = { est_exemple: false };
  const n = Math.min(colonnes.length, cellules.length);
  for (let i = 0; i < n; i++) {
    const champ = colonnes[i];
    if (champ) fiche[champ.cle] = TYPES_NOMBRE.has(champ.type) ? lireNombreCsv(cellules[i]) : cellules[i];
  }
  for (const c of module.champs) {
    if (c.type !== 'calcule' && c.auto && vide(fiche[c.cle])) fiche[c.cle] = c.auto(maintenant);
  }
  return evaluerCalcules(module, fiche);
}

// ------------------------------------------------------------- the import run

export interface OptionsImportCsv {
  module: Module;
  /**
   * Saves one slice and answers how many of its records were saved (refused ones are
   * skipped). Throwing means nothing of that slice was saved, and stops the import.
   */
  enregistrerLot: (fiches: Valeurs[]) => Promise<number>;
  /** Lines handled so far, out of the file's data lines. */
  progression?: (faites: number, total: number) => void;
  /** Between slices: lets the page paint and answer input. */
  ceder?: () => Promise<void>;
  taille?: number;
  /** Milliseconds since 1970 (tests). */
  horloge?: () => number;
}

export interface ResultatImportCsv {
  etat: 'fini' | 'vide' | 'echec';
  /** Records really saved, also when the run stopped on a failure. */
  importees: number;
  total: number;
}

// A slice is one store transaction. Lookups slow down as a transaction's uncommitted
// writes pile up, so a few hundred records per transaction import fastest.
export const TAILLE_LOT = 200;

export async function executerImportCsv(texte: string, o: OptionsImportCsv): Promise<ResultatImportCsv> {
  const enregistrements = decouperEnregistrementsCsv(texte.startsWith(BOM) ? texte.slice(1) : texte);
  if (enregistrements.length < 2) return { etat: 'vide', importees: 0, total: 0 };
  const separateur = separateurCsv(enregistrements[0]);
  const colonnes = colonnesImport(o.module, lireLigneCsv(enregistrements[0], separateur));
  const total = enregistrements.length - 1;
  const taille = Math.max(1, o.taille ?? TAILLE_LOT);
  const horloge = o.horloge ?? Date.now;
  // Each line takes its own millisecond, so automatic references drawn from the clock differ.
  let instant = 0;
  let faites = 0;
  let importees = 0;
  o.progression?.(0, total);
  try {
    for (let debut = 1; debut < enregistrements.length; debut += taille) {
      const lot: Valeurs[] = [];
      for (const ligne of enregistrements.slice(debut, debut + taille)) {
        instant = Math.max(horloge(), instant + 1);
        lot.push(ficheDepuisCellules(o.module, colonnes, lireLigneCsv(ligne, separateur), new Date(instant)));
      }
      importees += await o.enregistrerLot(lot);
      faites += lot.length;
      o.progression?.(faites, total);
      if (faites < total) await o.ceder?.();
    }
  } catch {
    return { etat: 'echec', importees, total };
  }
  return { etat: 'fini', importees, total };
}

/** What the information bar says at the end; after a failure, what had been saved all the same. */
export function messageFinImport(r: ResultatImportCsv): string {
  if (r.etat === 'vide') return MSG_AUCUNE_DONNEE;
  if (r.etat === 'echec') return r.importees > 0 ? `${MSG_ILLISIBLE} ${messageImport(r.importees)}` : MSG_ILLISIBLE;
  return messageImport(r.importees);
}
