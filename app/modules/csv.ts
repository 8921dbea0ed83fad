// CSV files of the module lists, without React and without the store: the exported
// text, the reading of a file (quotes may hold separators and line breaks), the column
// matching, number cells, and the import run in slices with the saving handed in.
import { evaluerCalcules } from '../donnees/catalogue';
import { controlerFiche } from '../donnees/controleEntrees';
import { texteSur, validerDate } from '../donnees/format';
import { dateFr } from '../commun/temps';
import type { Champ, Module, Valeurs } from '../donnees/types';

export const BOM = '\uFEFF';
export const TYPE_CSV = 'text/csv;charset=utf-8';

export const MSG_LECTEUR_IMPORT = 'Rôle Lecteur : import CSV refusé.';
export const MSG_AUCUNE_DONNEE = 'Le fichier CSV ne contient aucune donnée à importer.';
export const MSG_ILLISIBLE = "Impossible de lire ce fichier CSV. Vérifiez l'encodage UTF-8 et les colonnes.";

export const MSG_WINDOWS_1252 =
  "Fichier lu en Windows-1252 (il n'était pas en UTF-8, encodage par défaut d'un tableur) : vérifiez les accents.";
export const MSG_IMPORT_ANNULE = 'Import CSV annulé : aucune ligne importée.';
/** Far above any shop's register, far below what would exhaust the page's memory. */
export const TAILLE_MAX_CSV = 64 * 1024 * 1024;
export const MSG_TROP_GROS = 'Fichier CSV trop volumineux (64 Mo au plus) : rien n’a été importé.';

export const messageImport = (n: number) => `${n} ligne(s) importée(s) depuis le fichier CSV.`;
export const messageExport = (n: number, messageFichier: string) => `${n} ligne(s) CSV exportée(s). ${messageFichier}`;
export const messageProgression = (faites: number, total: number) =>
  `Import CSV en cours : ${faites} / ${total} ligne(s)…`;

// ------------------------------------------------------------- writing

// A spreadsheet takes a cell starting with one of these as a formula. Apostrophes
// already in front are counted so that the import's removal of one gives the text back.
const DEBUT_FORMULE = /^'*[=+\-@\t\r]/;

/**
 * One cell: a text that a spreadsheet would run as a formula ("=HYPERLINK(…)", "-2+3")
 * gets a leading apostrophe (numbers stay numbers); then quoted (inner quotes doubled)
 * when it holds a separator, a quote or a line break.
 */
export function guillemetsCsv(valeur: unknown): string {
  let texte = texteSur(valeur);
  if (typeof valeur === 'string' && DEBUT_FORMULE.test(texte)) texte = `'${texte}`;
  return /[;"\r\n]/.test(texte) ? `"${texte.replace(/"/g, '""')}"` : texte;
}

/** A cell as its text was exported: the apostrophe put before a formula-like text is removed. */
export const sansApostropheFormule = (cellule: string) =>
  cellule.startsWith("'") && DEBUT_FORMULE.test(cellule) ? cellule.slice(1) : cellule;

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

export type EncodageCsv = 'utf-8' | 'windows-1252';

// Windows-1252 is Latin-1 except for 0x80–0x9F, which hold €, quotes, dashes and a
// few letters; the five bytes it leaves undefined keep their Latin-1 control code.
const W1252 =
  '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f' +
  '\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';

/** Every byte is one character. */
function windows1252(octets: Uint8Array): string {
  const morceaux: string[] = [];
  const TRANCHE = 8192;
  for (let i = 0; i < octets.length; i += TRANCHE) {
    const codes = Array.from(octets.subarray(i, i + TRANCHE), (o) =>
      o >= 0x80 && o <= 0x9f ? W1252.charCodeAt(o - 0x80) : o,
    );
    morceaux.push(String.fromCharCode(...codes));
  }
  return morceaux.join('');
}

/**
 * The file's text and how it was read: UTF-8 when the bytes are valid UTF-8, else
 * Windows-1252, the default of a French spreadsheet, in which every byte is a
 * character. A leading byte order mark is dropped.
 */
export function decoderCsvAvecEncodage(octets: ArrayBuffer | Uint8Array): { texte: string; encodage: EncodageCsv } {
  let texte: string;
  let encodage: EncodageCsv = 'utf-8';
  try {
    texte = new TextDecoder('utf-8', { fatal: true }).decode(octets);
  } catch {
    texte = windows1252(octets instanceof Uint8Array ? octets : new Uint8Array(octets));
    encodage = 'windows-1252';
  }
  return { texte: texte.startsWith(BOM) ? texte.slice(1) : texte, encodage };
}

export const decoderCsv = (octets: ArrayBuffer | Uint8Array) => decoderCsvAvecEncodage(octets).texte;

const GUILLEMET = 34;
const LF = 10;
const CR = 13;

export interface EnregistrementCsv {
  /** Line of the file where the record starts (1 for the heading line). */
  ligne: number;
  texte: string;
}

function premiereLigne(texte: string): string {
  const fin = texte.indexOf('\n');
  return fin < 0 ? texte : texte.slice(0, fin);
}

/**
 * The records of a CSV text with the line each starts on. A record ends at LF or CR LF
 * outside quotes; a line break inside quotes belongs to the cell, so a multi-line note
 * comes back as one cell. A double quote opens a quoted cell only at the start of a
 * cell: a stray one inside an unquoted cell (12" écran) is an ordinary character and
 * never joins the following lines. Records holding only white space are dropped.
 */
export function enregistrementsCsv(texte: string, separateur?: string): EnregistrementCsv[] {
  const enregistrements: EnregistrementCsv[] = [];
  const sep = (separateur ?? separateurCsv(premiereLigne(texte))).charCodeAt(0);
  let debut = 0;
  let ligneDebut = 1;
  let ligne = 1;
  let entreGuillemets = false;
  // Outside quotes: whether the current cell holds only white space so far.
  let debutCellule = true;
  const garder = (fin: number) => {
    const brut = texte.slice(debut, fin > debut && texte.charCodeAt(fin - 1) === CR ? fin - 1 : fin);
    if (brut.trim() !== '') enregistrements.push({ ligne: ligneDebut, texte: brut });
  };
  for (let i = 0; i < texte.length; i++) {
    const c = texte.charCodeAt(i);
    if (c === LF) ligne++;
    if (entreGuillemets) {
      if (c === GUILLEMET) {
        if (texte.charCodeAt(i + 1) === GUILLEMET) i++;
        else entreGuillemets = false;
      }
    } else if (c === LF) {
      garder(i);
      debut = i + 1;
      ligneDebut = ligne;
      debutCellule = true;
    } else if (c === sep) {
      debutCellule = true;
    } else if (c === GUILLEMET && debutCellule) {
      entreGuillemets = true;
      debutCellule = false;
    } else if (c !== 32 && c !== 9 && c !== CR) {
      debutCellule = false;
    }
  }
  garder(texte.length);
  return enregistrements;
}

/** The records' raw texts (see `enregistrementsCsv`). */
export function decouperEnregistrementsCsv(texte: string, separateur?: string): string[] {
  return enregistrementsCsv(texte, separateur).map((e) => e.texte);
}

/**
 * The cells of one record, trimmed. A double quote opens a quoted part only at the
 * start of a cell (after white space); elsewhere it is an ordinary character.
 */
export function lireLigneCsv(ligne: string, separateur: string): string[] {
  const cellules: string[] = [];
  let cellule = '';
  let entreGuillemets = false;
  let debutCellule = true;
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
    } else if (c === '"' && debutCellule) {
      entreGuillemets = true;
      debutCellule = false;
      // White space before the opening quote is not part of the cell.
      cellule = '';
    } else if (c === separateur) {
      cellules.push(cellule.trim());
      cellule = '';
      debutCellule = true;
    } else {
      cellule += c;
      if (c !== ' ' && c !== '\t' && c !== '\r') debutCellule = false;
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
// The currency a spreadsheet may write beside an amount ("12 500 FCFA", "$12").
const DEVISE_AVANT = /^(?:US\$|\$|€)/i;
const DEVISE_APRES = /(?:F\.?CFA|CFA|XAF|XOF|CDF|FC|EUR|USD|F|€|\$)$/i;

/**
 * A number cell: "12 500" → 12500, "12,5" → 12.5, "12 500 FCFA" → 12500,
 * "1.234,50" → 1234.5; null when the cell does not read as a number.
 */
export function lireNombreCsv(cellule: string): number | null {
  let t = cellule.replace(/\s+/g, '').replace(DEVISE_AVANT, '').replace(DEVISE_APRES, '');
  const point = t.lastIndexOf('.');
  const virgule = t.lastIndexOf(',');
  if (point >= 0 && virgule >= 0) {
    // Both: the last one is the decimal mark, the other groups thousands.
    t = virgule > point ? t.replace(/\./g, '').replace(',', '.') : t.replace(/,/g, '');
  } else {
    t = t.replace(',', '.');
  }
  if (!NOMBRE.test(t)) return null;
  const n = Number(t);
  return Number.isFinite(n) ? n : null;
}

/** A date cell as DD/MM/YYYY: also 1/2/2026 and 2026-02-01; null when it is no date. */
export function lireDateCsv(cellule: string): string | null {
  let t = cellule.trim();
  const iso = /^(\d{4})-(\d{1,2})-(\d{1,2})(?:[T ].*)?$/.exec(t);
  if (iso) t = `${iso[3]}/${iso[2]}/${iso[1]}`;
  const m = /^(\d{1,2})[/.-](\d{1,2})[/.-](\d{4})$/.exec(t);
  if (!m) return null;
  const date = `${m[1].padStart(2, '0')}/${m[2].padStart(2, '0')}/${m[3]}`;
  return validerDate(date).valide ? date : null;
}

const vide = (v: unknown) => v === undefined || v === null || v === '';

export type LigneLue = { ok: true; fiche: Valeurs } | { ok: false; raison: string };

/** A cell quoted in a message, cut when long. */
const citer = (t: string) => `« ${t.length > 40 ? `${t.slice(0, 39)}…` : t} »`;

/**
 * A new record from one line, or why the line is refused: a matched column missing at
 * the end of the line (a truncated line), a number or a date that cannot be read, or a
 * record the shared check refuses. Matched cells are read (the apostrophe put before a
 * formula-like text removed), then the automatic values of the fields left empty and
 * the computed fields. No id is taken from the file, so every line makes a new record.
 */
export function ficheDepuisCellules(
  module: Module,
  colonnes: readonly (Champ | null)[],
  cellules: readonly string[],
  maintenant: Date,
): LigneLue {
  const derniere = colonnes.reduce((m, c, i) => (c ? i : m), -1);
  if (cellules.length <= derniere) {
    return {
      ok: false,
      raison: `ligne incomplète (${cellules.length} cellule(s) sur ${colonnes.length})`,
    };
  }
  const fiche: Valeurs = { est_exemple: false };
  for (let i = 0; i < colonnes.length && i < cellules.length; i++) {
    const champ = colonnes[i];
    if (!champ || champ.type === 'calcule') continue;
    const cellule = sansApostropheFormule(cellules[i]);
    if (cellule === '') continue;
    if (TYPES_NOMBRE.has(champ.type)) {
      const n = lireNombreCsv(cellule);
      if (n === null) return { ok: false, raison: `${citer(cellule)} n'est pas un nombre (${champ.libelle})` };
      fiche[champ.cle] = n;
    } else if (champ.type === 'date') {
      const d = lireDateCsv(cellule);
      if (d === null) {
        return { ok: false, raison: `date ${citer(cellule)} illisible (${champ.libelle}), JJ/MM/AAAA attendu` };
      }
      fiche[champ.cle] = d;
    } else {
      fiche[champ.cle] = cellule;
    }
  }
  for (const c of module.champs) {
    if (c.type !== 'calcule' && c.auto && vide(fiche[c.cle])) fiche[c.cle] = c.auto(maintenant);
  }
  const complete = evaluerCalcules(module, fiche);
  // The shared check of outside records, with a stand-in id: the store draws the real one.
  const controle = controlerFiche(module.table, { ...complete, id: 'ligne-csv' });
  return controle.ok ? { ok: true, fiche: complete } : { ok: false, raison: controle.message };
}

// ------------------------------------------------------------- repeated files

/** What a line or a record holds in the imported fields, as comparable text. */
function empreinteValeurs(champs: readonly Champ[], valeur: (c: Champ) => unknown): string {
  return JSON.stringify(
    champs.map((c) => {
      const v = valeur(c);
      if (TYPES_NOMBRE.has(c.type)) {
        const n = typeof v === 'number' ? v : lireNombreCsv(texteSur(v));
        return n === null ? texteSur(v).trim() : n;
      }
      return texteSur(v).trim();
    }),
  );
}

/**
 * How many of the file's lines hold exactly what an existing record holds in the
 * columns the file fills (computed fields left out): a file imported a second time
 * matches on nearly every line.
 */
export function compterDoublons(
  colonnes: readonly (Champ | null)[],
  lignes: readonly (readonly string[])[],
  existantes: readonly Valeurs[],
): number {
  const indices: number[] = [];
  const champs: Champ[] = [];
  colonnes.forEach((c, i) => {
    if (c && c.type !== 'calcule' && !champs.includes(c)) {
      indices.push(i);
      champs.push(c);
    }
  });
  if (champs.length === 0) return 0;
  const connues = new Set(existantes.map((f) => empreinteValeurs(champs, (c) => f[c.cle])));
  let n = 0;
  for (const cellules of lignes) {
    const e = empreinteValeurs(champs, (c) => {
      const cellule = cellules[indices[champs.indexOf(c)]];
      return cellule === undefined ? '' : sansApostropheFormule(cellule);
    });
    if (connues.has(e)) n++;
  }
  return n;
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
  /** The module's records: a file whose lines mostly equal them is imported only if `confirmerDoublons` agrees. */
  existantes?: readonly Valeurs[];
  confirmerDoublons?: (doublons: number, total: number) => Promise<boolean>;
}

export interface LigneRefusee {
  /** Line of the file (1 for the heading line). */
  ligne: number;
  raison: string;
}

export interface ResultatImportCsv {
  etat: 'fini' | 'vide' | 'echec' | 'refuse' | 'annule';
  /** Records really saved, also when the run stopped on a failure. */
  importees: number;
  total: number;
  refusees?: LigneRefusee[];
  /** Headings that match no field, as written in the file. */
  ignorees?: string[];
  /** Why the whole file was refused ("refuse"). */
  message?: string;
}

// A slice is one store transaction. Lookups slow down as a transaction's uncommitted
// writes pile up, so a few hundred records per transaction import fastest.
export const TAILLE_LOT = 200;

export const messageColonnesInconnues = (module: Module) =>
  `Aucune colonne de ce fichier ne correspond au module « ${module.nom} » : rien n'a été importé. ` +
  `Colonnes attendues : ${module.champs
    .filter((c) => c.type !== 'calcule')
    .map((c) => c.libelle)
    .join(', ')}.`;

export async function executerImportCsv(texte: string, o: OptionsImportCsv): Promise<ResultatImportCsv> {
  const enregistrements = enregistrementsCsv(texte.startsWith(BOM) ? texte.slice(1) : texte);
  if (enregistrements.length < 2) return { etat: 'vide', importees: 0, total: 0 };
  const separateur = separateurCsv(enregistrements[0].texte);
  const entetes = lireLigneCsv(enregistrements[0].texte, separateur);
  const colonnes = colonnesImport(o.module, entetes);
  const ignorees = entetes.filter((e, i) => e !== '' && colonnes[i] === null);
  const total = enregistrements.length - 1;
  if (colonnes.every((c) => c === null)) {
    return { etat: 'refuse', importees: 0, total, ignorees, message: messageColonnesInconnues(o.module) };
  }
  const taille = Math.max(1, o.taille ?? TAILLE_LOT);
  const horloge = o.horloge ?? Date.now;
  const refusees: LigneRefusee[] = [];
  if (o.confirmerDoublons && o.existantes && o.existantes.length > 0) {
    const lignes: string[][] = [];
    for (let i = 1; i < enregistrements.length; i++) {
      lignes.push(lireLigneCsv(enregistrements[i].texte, separateur));
      if (i % 2000 === 0) await o.ceder?.();
    }
    const doublons = compterDoublons(colonnes, lignes, o.existantes);
    if (doublons * 2 > total && !(await o.confirmerDoublons(doublons, total))) {
      return { etat: 'annule', importees: 0, total, ignorees };
    }
  }
  // Each line takes its own millisecond, so automatic references drawn from the clock differ.
  let instant = 0;
  let faites = 0;
  let importees = 0;
  o.progression?.(0, total);
  try {
    for (let debut = 1; debut < enregistrements.length; debut += taille) {
      const lot: Valeurs[] = [];
      const tranche = enregistrements.slice(debut, debut + taille);
      for (const e of tranche) {
        instant = Math.max(horloge(), instant + 1);
        const lue = ficheDepuisCellules(o.module, colonnes, lireLigneCsv(e.texte, separateur), new Date(instant));
        if (lue.ok) lot.push(lue.fiche);
        else refusees.push({ ligne: e.ligne, raison: lue.raison });
      }
      if (lot.length > 0) importees += await o.enregistrerLot(lot);
      faites += tranche.length;
      o.progression?.(faites, total);
      if (faites < total) await o.ceder?.();
    }
  } catch {
    return { etat: 'echec', importees, total, refusees, ignorees };
  }
  return { etat: 'fini', importees, total, refusees, ignorees };
}

const LIGNES_CITEES = 5;

/** The refused lines with their numbers and reasons, the first few of them. */
export function messageLignesRefusees(refusees: readonly LigneRefusee[]): string {
  if (refusees.length === 0) return '';
  const citees = refusees.slice(0, LIGNES_CITEES).map((r) => `ligne ${r.ligne} : ${r.raison}`);
  const reste = refusees.length - citees.length;
  return `${refusees.length} ligne(s) refusée(s) — ${citees.join(' ; ')}${reste > 0 ? ` ; et ${reste} autre(s)` : ''}.`;
}

/**
 * What the information bar says at the end: the count, the refused lines, the ignored
 * columns and how the file was read; after a failure, what had been saved all the same.
 */
export function messageFinImport(r: ResultatImportCsv, encodage: EncodageCsv = 'utf-8'): string {
  const parties: string[] = [];
  if (r.etat === 'vide') parties.push(MSG_AUCUNE_DONNEE);
  else if (r.etat === 'refuse') parties.push(r.message ?? MSG_ILLISIBLE);
  else if (r.etat === 'annule') parties.push(MSG_IMPORT_ANNULE);
  else if (r.etat === 'echec') {
    parties.push(r.importees > 0 ? `${MSG_ILLISIBLE} ${messageImport(r.importees)}` : MSG_ILLISIBLE);
  } else parties.push(messageImport(r.importees));
  if (r.etat !== 'vide' && r.etat !== 'annule') {
    const refus = messageLignesRefusees(r.refusees ?? []);
    if (refus) parties.push(refus);
    if (r.ignorees && r.ignorees.length > 0) parties.push(`Colonnes ignorées : ${r.ignorees.join(', ')}.`);
  }
  if (encodage === 'windows-1252' && r.etat !== 'vide') parties.push(MSG_WINDOWS_1252);
  return parties.join(' ');
}
