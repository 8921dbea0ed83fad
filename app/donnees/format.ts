// How a field value is typed, checked and shown. Lists, forms, record sheets,
// summaries, CSV and documents all format values through these functions only.
export { dateDuJour } from '../commun/temps';

export const DEVISE_DEFAUT = 'FCFA';

/** The field properties these rules read (a descriptor field satisfies it). */
export interface ChampFormat {
  cle: string;
  libelle?: string;
  type: string;
}

export interface ControleDate {
  valide: boolean;
  erreur?: string;
  iso?: string;
}

export const MSG_DATE_OBLIGATOIRE = 'La date est obligatoire (format JJ/MM/AAAA).';
export const MSG_JOUR = 'Le jour doit être compris entre 01 et 31.';
export const MSG_MOIS = 'Le mois doit être compris entre 01 et 12.';
export const MSG_FORMAT = 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).';
export const MSG_ANNEE = "L'année doit être comprise entre 1900 et 2100.";
export const msgDateInexistante = (date: string) => `La date ${date} n'existe pas dans le calendrier.`;

/** Days in a month of the Gregorian calendar (month 1–12). */
export function joursDansMois(annee: number, mois: number): number {
  return new Date(Date.UTC(annee, mois, 0)).getUTCDate();
}

/**
 * Any stored value as text, never throwing: a record from outside may hold something
 * that is not a text, a number or a flag (an object whose `toString` is not a
 * function, say), and no screen may go blank on it.
 */
export function texteSur(valeur: unknown): string {
  if (valeur === undefined || valeur === null) return '';
  if (typeof valeur === 'string') return valeur;
  if (typeof valeur === 'number' || typeof valeur === 'boolean' || typeof valeur === 'bigint') return String(valeur);
  try {
    return JSON.stringify(valeur) ?? '';
  } catch {
    return '';
  }
}

/** Full check of a complete DD/MM/YYYY date. */
export function validerDate(texte: string): ControleDate {
  const t = texteSur(texte).trim();
  const m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(t);
  if (!m) return { valide: false, erreur: MSG_FORMAT };
  const jour = Number(m[1]);
  const mois = Number(m[2]);
  const annee = Number(m[3]);
  if (mois < 1 || mois > 12) return { valide: false, erreur: MSG_MOIS };
  if (annee < 1900 || annee > 2100) return { valide: false, erreur: MSG_ANNEE };
  if (jour < 1 || jour > joursDansMois(annee, mois)) return { valide: false, erreur: msgDateInexistante(t) };
  return { valide: true, iso: `${m[3]}-${m[2]}-${m[1]}` };
}

/** Check while typing: flags a bad day or month as soon as its digits are there. */
export function validerDatePartielle(texte: string, obligatoire = false): ControleDate {
  const t = texteSur(texte).trim();
  if (t === '') return obligatoire ? { valide: false, erreur: MSG_DATE_OBLIGATOIRE } : { valide: true };
  const chiffres = t.replace(/\D/g, '');
  if (chiffres.length >= 2) {
    const jour = Number(chiffres.slice(0, 2));
    if (jour < 1 || jour > 31) return { valide: false, erreur: MSG_JOUR };
  }
  if (chiffres.length >= 4) {
    const mois = Number(chiffres.slice(2, 4));
    if (mois < 1 || mois > 12) return { valide: false, erreur: MSG_MOIS };
  }
  if (t.length === 10) return validerDate(t);
  return { valide: true };
}

/** YYYY-MM-DD… to DD/MM/YYYY; any other text is returned unchanged. */
export function isoVersDateFr(texte: string): string {
  const t = texteSur(texte);
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(t.trim());
  return m ? `${m[3]}/${m[2]}/${m[1]}` : t;
}

/** Rebuilds the shown date text from what was typed or pasted. */
export function masquerDate(texte: string): string {
  const t = texteSur(texte).trim();
  if (/^\d{4}-\d{2}-\d{2}/.test(t)) return isoVersDateFr(t);
  const c = t.replace(/\D/g, '').slice(0, 8);
  if (c.length <= 2) return c;
  if (c.length <= 4) return `${c.slice(0, 2)}/${c.slice(2)}`;
  return `${c.slice(0, 2)}/${c.slice(2, 4)}/${c.slice(4)}`;
}

/** Day, month or year part of the date text under the caret. */
export function segmentDate(position: number): { debut: number; fin: number } {
  if (position <= 2) return { debut: 0, fin: 2 };
  if (position <= 5) return { debut: 3, fin: 5 };
  return { debut: 6, fin: 10 };
}

// ---------------------------------------------------------------- date edited in place

/** Text and selection after a key in the date field. */
export interface EditionDate {
  texte: string;
  debut: number;
  fin: number;
}

const CAPACITES_DATE = [2, 2, 4];
const FORME_DATE = /^\d{0,2}\/\d{0,2}(?:\/\d{0,4})?$/;

interface PartieDate {
  debut: number;
  fin: number;
  capacite: number;
}

function partiesDate(texte: string): PartieDate[] {
  const parties: PartieDate[] = [];
  let debut = 0;
  texte.split('/').forEach((p, i) => {
    parties.push({ debut, fin: debut + p.length, capacite: CAPACITES_DATE[i] ?? 0 });
    debut += p.length + 1;
  });
  return parties;
}

const estChiffre = (c: string | undefined) => c !== undefined && c >= '0' && c <= '9';

/** Digits of the selection removed, the slashes kept: nothing slides into the next part. */
function effacerSelection(texte: string, debut: number, fin: number): string {
  return texte.slice(0, debut) + texte.slice(debut, fin).replace(/\d/g, '') + texte.slice(fin);
}

/**
 * A key typed in the date field once its parts are separated (`touche`: one character,
 * "Backspace" or "Delete"): the key changes the day, month or year it falls in and
 * nothing else, and the caret stays in that part. A digit over a selected part replaces
 * its first character and keeps the rest selected, so the next digit completes the part.
 * Backspace and Delete remove one digit without letting the others slide. Returns null
 * when the ordinary typing mask applies (a text without a slash, the caret at the end,
 * or the whole text selected).
 */
export function editerDate(texte: string, debut: number, fin: number, touche: string): EditionDate | null {
  const t = texteSur(texte);
  const a = Math.max(0, Math.min(debut, fin, t.length));
  const b = Math.min(t.length, Math.max(debut, fin));
  if (!FORME_DATE.test(t)) return null;
  if (a === t.length) return null;
  if (a === 0 && b === t.length) return null;
  if (touche === 'Backspace' || touche === 'Delete') {
    if (a < b) return { texte: effacerSelection(t, a, b), debut: a, fin: a };
    if (touche === 'Backspace') {
      let i = a - 1;
      while (i >= 0 && !estChiffre(t[i])) i--;
      if (i < 0) return { texte: t, debut: a, fin: a };
      return { texte: t.slice(0, i) + t.slice(i + 1), debut: i, fin: i };
    }
    let i = a;
    while (i < t.length && !estChiffre(t[i])) i++;
    if (i >= t.length) return { texte: t, debut: a, fin: a };
    return { texte: t.slice(0, i) + t.slice(i + 1), debut: a, fin: a };
  }
  if (!/^\d$/.test(touche)) return { texte: t, debut: a, fin: b };
  // A digit over a selection inside one part takes the selection's first place.
  const premier = t[a] === '/' ? a + 1 : a;
  const partie = partiesDate(t).find((p) => premier >= p.debut && premier < p.fin);
  if (a < b && partie && b <= partie.fin) {
    const suite = premier + 1;
    return { texte: t.slice(0, premier) + touche + t.slice(suite), debut: suite, fin: suite < b ? b : suite };
  }
  // Otherwise the selection is cleared first and the digit typed at the caret.
  const base = a < b ? effacerSelection(t, a, b) : t;
  const ps = partiesDate(base);
  let k = ps.findIndex((p) => a >= p.debut && a <= p.fin);
  if (k < 0) return { texte: base, debut: a, fin: a };
  let pos = a;
  let p = ps[k];
  // At the end of a full part the digit goes to the start of the next one.
  if (p.fin - p.debut >= p.capacite && pos === p.fin) {
    if (k + 1 >= ps.length) return { texte: base, debut: a, fin: a };
    k++;
    p = ps[k];
    pos = p.debut;
  }
  if (p.fin - p.debut < p.capacite) {
    const texteNeuf = base.slice(0, pos) + touche + base.slice(pos);
    return { texte: texteNeuf, debut: pos + 1, fin: pos + 1 };
  }
  const texteNeuf = base.slice(0, pos) + touche + base.slice(pos + 1);
  return { texte: texteNeuf, debut: pos + 1, fin: pos + 1 };
}

/**
 * Check while a date is edited in place: each part is judged on its own digits, so a
 * month left empty for a moment is not read from the year's digits.
 */
export function validerDateEnPlace(texte: string, obligatoire = false): ControleDate {
  const t = texteSur(texte).trim();
  if (!t.includes('/')) return validerDatePartielle(t, obligatoire);
  if (t === '') return obligatoire ? { valide: false, erreur: MSG_DATE_OBLIGATOIRE } : { valide: true };
  const [jour, mois] = t.split('/');
  if (jour.length === 2 && (Number(jour) < 1 || Number(jour) > 31)) return { valide: false, erreur: MSG_JOUR };
  if (mois !== undefined && mois.length === 2 && (Number(mois) < 1 || Number(mois) > 12))
    return { valide: false, erreur: MSG_MOIS };
  if (t.length === 10) return validerDate(t);
  return { valide: true };
}

/** DD/MM/YYYY → YYYY-MM-DD for comparisons; other texts as they are. */
export function dateFrVersTri(texte: string): string {
  const m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(texteSur(texte).trim());
  return m ? `${m[3]}-${m[2]}-${m[1]}` : texteSur(texte);
}

// ---------------------------------------------------------------- field kinds

const EXCLUS_MONTANT = [
  'pct',
  'pourcent',
  'taux',
  'nb_',
  'nombre_',
  'quantite',
  'qte',
  'duree',
  'mois',
  'jour',
  'heure',
  'age',
  'note',
  'score',
  'km',
  'kilometr',
  'annee',
];
const MOTS_MONTANT = [
  'montant',
  'solde',
  'total',
  'verse',
  'attendu',
  'arriere',
  'avance',
  'cout',
  'prix',
  'valeur',
  'recette',
  'charge',
  'benefice',
  'marge',
  'reste',
  'acompte',
  'tarif',
  'frais',
  'cotisation',
  'offrande',
  'dime',
  'loyer',
  'salaire',
  'caution',
  'plafond',
  'contrib',
  'part_proprietaire',
  'part_conducteur',
  'part_chauffeur',
  'part_controleur',
  'penalite',
  'amende',
];

const contientUn = (texte: string, mots: readonly string[]) => mots.some((m) => texte.includes(m));
// A "word" is delimited by anything that is not a letter or a digit (underscores separate words in keys).
const motSeul = (texte: string, mot: string) =>
  new RegExp(`(^|[^\\p{L}\\p{N}])${mot}($|[^\\p{L}\\p{N}])`, 'u').test(texte);

/** The field holds money. */
export function estChampMontant(cle: string, type: string): boolean {
  if (type === 'montant') return true;
  const k = texteSur(cle).toLowerCase();
  if (contientUn(k, EXCLUS_MONTANT)) return false;
  if (type === 'calcule' || type === 'entier' || type === 'decimal') return contientUn(k, MOTS_MONTANT);
  return false;
}

const sansAccents = (t: string) => t.normalize('NFD').replace(/[\u0300-\u036f]/g, '');

export function estChampKilometrage(cle: string, libelle: string): boolean {
  const k = texteSur(cle).toLowerCase();
  // "Kilométrage" must count as well as "kilometrage".
  const tout = sansAccents(`${k} ${texteSur(libelle).toLowerCase()}`);
  if (!(tout.includes('kilometr') || motSeul(tout, 'km'))) return false;
  return !contientUn(k, ['tarif', 'prix', 'cout', 'montant']);
}

export function estChampPourcentage(cle: string, libelle: string): boolean {
  const k = texteSur(cle).toLowerCase();
  const l = texteSur(libelle).toLowerCase();
  const tout = `${k} ${l}`;
  const marque =
    tout.includes('_pct') ||
    motSeul(tout, 'pct') ||
    tout.includes('pourcent') ||
    k.startsWith('%') ||
    /\(\s*%\s*\)\s*$/.test(l) ||
    /\(\s*\)\s*$/.test(l);
  return marque && !k.includes('montant');
}

// ---------------------------------------------------------------- numbers

/** Digits of a non-negative integer text grouped by three with an ordinary space. */
function grouper(entier: string): string {
  return entier.replace(/\B(?=(\d{3})+(?!\d))/g, ' ');
}

// Plain digits whatever the magnitude: String(1e21) would give "1e+21".
const FORMAT_ENTIER = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0, useGrouping: false });
const FORMAT_BRUT = new Intl.NumberFormat('en-US', { maximumFractionDigits: 20, useGrouping: false });

/** Digits of a non-negative whole number, never in exponent notation. */
function chiffres(n: number): string {
  return FORMAT_ENTIER.format(n);
}

/** A number as plain text (point as decimal separator), never in exponent notation. */
export function nombreBrut(n: number): string {
  if (!Number.isFinite(n)) return String(n);
  return Object.is(n, -0) ? '0' : FORMAT_BRUT.format(n);
}

/** Significant digits a number keeps exactly; a typed number with more is refused. */
export const CHIFFRES_EXACTS = 15;
export const MSG_NOMBRE_TROP_LONG = `Nombre trop long : ${CHIFFRES_EXACTS} chiffres au plus (au-delà, la valeur ne serait plus exacte).`;

/** Significant digits of a typed number (leading zeros and the decimals' trailing zeros left out). */
export function chiffresSignificatifs(texte: string): number {
  const t = texteSur(texte)
    .replace(/[\s\u00A0\u202F]/g, '')
    .replace(',', '.');
  const [ent = '', dec = ''] = t.replace(/[^0-9.]/g, '').split('.');
  const entier = ent.replace(/^0+/, '');
  const decimales = dec.replace(/0+$/, '');
  return entier === '' ? decimales.replace(/^0+/, '').length : entier.length + decimales.length;
}

/** The message a number input shows when what was typed cannot be held exactly, else null. */
export function controleSaisieNumerique(texte: string): string | null {
  return chiffresSignificatifs(texte) > CHIFFRES_EXACTS ? MSG_NOMBRE_TROP_LONG : null;
}

const NBSP = '\u00A0';
const UNITES = '(?:F\\s?CFA|[A-Z]{2,5}|€|\\$|km|%)';
const ENTRE_GROUPES = /(\d)[ \u202F](?=\d{3}(?!\d))/g;
const AVANT_UNITE = new RegExp(`(\\d)[ \\u202F](?=${UNITES}(?![\\p{L}\\p{N}]))`, 'gu');
const DANS_FCFA = /\bF CFA\b/g;

/**
 * Text to draw: the spaces between digit groups and before a currency or unit become
 * no-break spaces, so an amount never breaks across lines. Copied text and CSV keep
 * the ordinary spaces of the formatting functions.
 */
export function insecables(texte: string): string {
  const t = texteSur(texte);
  if (!/\d[ \u202F]/.test(t)) return t;
  return t.replace(ENTRE_GROUPES, `$1${NBSP}`).replace(AVANT_UNITE, `$1${NBSP}`).replace(DANS_FCFA, `F${NBSP}CFA`);
}

const FORMAT_PLAT = new Map<number, Intl.NumberFormat>();
/** French notation: decimal comma, groups of three, at most `decimales` decimals. */
export function nombreFr(n: number, decimales: number): string {
  let f = FORMAT_PLAT.get(decimales);
  if (!f) {
    f = new Intl.NumberFormat('en-US', { maximumFractionDigits: decimales, useGrouping: false });
    FORMAT_PLAT.set(decimales, f);
  }
  let texte = f.format(n);
  let signe = '';
  if (texte.startsWith('-')) {
    signe = '-';
    texte = texte.slice(1);
  }
  const [ent, dec] = texte.split('.');
  if (/^0+$/.test(ent) && (!dec || /^0+$/.test(dec))) signe = '';
  return signe + grouper(ent) + (dec ? `,${dec}` : '');
}

/** Reads a stored or typed amount: spaces removed, first comma as decimal point. */
export function lireNombreTexte(valeur: unknown): number {
  if (typeof valeur === 'number') return valeur;
  if (valeur === undefined || valeur === null || typeof valeur === 'boolean') return NaN;
  const t = texteSur(valeur)
    .replace(/[\s\u00A0\u202F]/g, '')
    .replace(',', '.');
  return Number(t);
}

/** Whole units, digits grouped by three, currency after a space. */
export function formaterMontant(valeur: unknown, devise: string = DEVISE_DEFAUT): string {
  let n = typeof valeur === 'number' ? valeur : typeof valeur === 'string' ? Number(valeur) : NaN;
  if (!Number.isFinite(n)) n = 0;
  const arrondi = Math.round(n);
  const signe = arrondi < 0 ? '-' : '';
  return `${signe}${grouper(chiffres(Math.abs(arrondi)))} ${devise || DEVISE_DEFAUT}`;
}

/** The amount as drawn on screen: digit groups and currency held together by no-break spaces. */
export function formaterMontantAffiche(valeur: unknown, devise: string = DEVISE_DEFAUT): string {
  return formaterMontant(valeur, devise).replace(/ /g, NBSP);
}

const estVide = (v: unknown) => v === undefined || v === null || texteSur(v).trim() === '';

/** Display text of one stored value. */
export function formaterValeur(champ: ChampFormat, valeur: unknown, devise: string = DEVISE_DEFAUT): string {
  const libelle = champ.libelle ?? '';
  if (estChampMontant(champ.cle, champ.type)) {
    const n = estVide(valeur) ? 0 : lireNombreTexte(valeur);
    return formaterMontant(Number.isFinite(n) ? n : 0, devise);
  }
  if (estVide(valeur)) return '—';
  const n = lireNombreTexte(valeur);
  if (Number.isFinite(n)) {
    if (estChampKilometrage(champ.cle, libelle)) {
      const arrondi = Math.round(n);
      return `${arrondi < 0 ? '-' : ''}${grouper(chiffres(Math.abs(arrondi)))} km`;
    }
    const nombre = champ.type === 'entier' || champ.type === 'decimal';
    if (nombre && estChampPourcentage(champ.cle, libelle)) return `${nombreFr(n, 2)} %`;
    if (champ.type === 'entier') return nombreFr(n, 0);
    if (champ.type === 'decimal') return nombreFr(n, 2);
  }
  const texte = typeof valeur === 'number' ? nombreBrut(valeur) : texteSur(valeur).trim();
  return texte === '' ? '—' : texte;
}

/** Value of a number input after a keystroke: a number, or '' when the text holds none. */
export function lireSaisieNumerique(texte: string, decimal = false): number | '' {
  let t = texteSur(texte)
    .replace(/[\s\u00A0\u202F]/g, '')
    .replace(',', '.');
  t = decimal ? t.replace(/[^0-9.-]/g, '') : t.replace(/[^0-9-]/g, '');
  if (t === '' || t === '-' || t === '.' || t === '-.') return '';
  if (!/^-?(\d+\.?\d*|\.\d+)$/.test(t)) return '';
  const n = Number(t);
  return Number.isFinite(n) ? n : '';
}

/** Text shown in a number input: raw while focused, grouped otherwise. */
export function afficherSaisieNumerique(valeur: unknown, type: string, focus: boolean): string {
  if (valeur === undefined || valeur === null || valeur === '') return '';
  if (focus) return typeof valeur === 'number' ? nombreBrut(valeur) : texteSur(valeur);
  const n = lireNombreTexte(valeur);
  if (!Number.isFinite(n)) return texteSur(valeur);
  if (type === 'decimal') return nombreFr(n, 4);
  const t = Math.trunc(n);
  return `${t < 0 ? '-' : ''}${grouper(chiffres(Math.abs(t)))}`;
}

/** Keys that make a text input a telephone input. */
export function estChampTelephone(cle: string): boolean {
  const k = texteSur(cle).toLowerCase();
  return k.includes('telephone') || k.includes('tel') || k.includes('whatsapp');
}
