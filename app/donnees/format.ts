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

/** Full check of a complete DD/MM/YYYY date. */
export function validerDate(texte: string): ControleDate {
  const t = String(texte ?? '').trim();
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
  const t = String(texte ?? '').trim();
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
  const t = String(texte ?? '');
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(t.trim());
  return m ? `${m[3]}/${m[2]}/${m[1]}` : t;
}

/** Rebuilds the shown date text from what was typed or pasted. */
export function masquerDate(texte: string): string {
  const t = String(texte ?? '').trim();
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

/** DD/MM/YYYY → YYYY-MM-DD for comparisons; other texts as they are. */
export function dateFrVersTri(texte: string): string {
  const m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(String(texte ?? '').trim());
  return m ? `${m[3]}-${m[2]}-${m[1]}` : String(texte ?? '');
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
  const k = String(cle ?? '').toLowerCase();
  if (contientUn(k, EXCLUS_MONTANT)) return false;
  if (type === 'calcule' || type === 'entier' || type === 'decimal') return contientUn(k, MOTS_MONTANT);
  return false;
}

const sansAccents = (t: string) => t.normalize('NFD').replace(/[\u0300-\u036f]/g, '');

export function estChampKilometrage(cle: string, libelle: string): boolean {
  const k = String(cle ?? '').toLowerCase();
  // "Kilométrage" must count as well as "kilometrage".
  const tout = sansAccents(`${k} ${String(libelle ?? '').toLowerCase()}`);
  if (!(tout.includes('kilometr') || motSeul(tout, 'km'))) return false;
  return !contientUn(k, ['tarif', 'prix', 'cout', 'montant']);
}

export function estChampPourcentage(cle: string, libelle: string): boolean {
  const k = String(cle ?? '').toLowerCase();
  const l = String(libelle ?? '').toLowerCase();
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
  const t = String(valeur)
    .replace(/[\s\u00A0\u202F]/g, '')
    .replace(',', '.');
  return Number(t);
}

/** Whole units, digits grouped by three, currency after a space. */
export function formaterMontant(valeur: unknown, devise: string = DEVISE_DEFAUT): string {
  let n = typeof valeur === 'number' ? valeur : Number(valeur);
  if (!Number.isFinite(n)) n = 0;
  const arrondi = Math.round(n);
  const signe = arrondi < 0 ? '-' : '';
  return `${signe}${grouper(String(Math.abs(arrondi)))} ${devise || DEVISE_DEFAUT}`;
}

const estVide = (v: unknown) => v === undefined || v === null || String(v).trim() === '';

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
      return `${arrondi < 0 ? '-' : ''}${grouper(String(Math.abs(arrondi)))} km`;
    }
    const nombre = champ.type === 'entier' || champ.type === 'decimal';
    if (nombre && estChampPourcentage(champ.cle, libelle)) return `${nombreFr(n, 2)} %`;
    if (champ.type === 'entier') return nombreFr(n, 0);
    if (champ.type === 'decimal') return nombreFr(n, 2);
  }
  const texte = String(valeur).trim();
  return texte === '' ? '—' : texte;
}

/** Value of a number input after a keystroke: a number, or '' when the text holds none. */
export function lireSaisieNumerique(texte: string, decimal = false): number | '' {
  let t = String(texte ?? '')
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
  if (focus) return String(valeur);
  const n = lireNombreTexte(valeur);
  if (!Number.isFinite(n)) return String(valeur);
  if (type === 'decimal') return nombreFr(n, 4);
  const t = Math.trunc(n);
  return `${t < 0 ? '-' : ''}${grouper(String(Math.abs(t)))}`;
}

/** Keys that make a text input a telephone input. */
export function estChampTelephone(cle: string): boolean {
  const k = String(cle ?? '').toLowerCase();
  return k.includes('telephone') || k.includes('tel') || k.includes('whatsapp');
}
