// Amounts written out in French words, as printed under payment documents.

const UNITES = [
  'zéro',
  'un',
  'deux',
  'trois',
  'quatre',
  'cinq',
  'six',
  'sept',
  'huit',
  'neuf',
  'dix',
  'onze',
  'douze',
  'treize',
  'quatorze',
  'quinze',
  'seize',
  'dix-sept',
  'dix-huit',
  'dix-neuf',
];
const DIZAINES = [
  '',
  'dix',
  'vingt',
  'trente',
  'quarante',
  'cinquante',
  'soixante',
  'soixante',
  'quatre-vingt',
  'quatre-vingt',
];

/** 0 to 99. `pluriel` decides between "quatre-vingts" and "quatre-vingt". */
function deuxChiffres(n: number, pluriel: boolean): string {
  if (n < 20) return UNITES[n];
  const d = Math.floor(n / 10);
  const u = n % 10;
  if (d === 7 || d === 9) {
    if (n === 71) return 'soixante et onze';
    return `${DIZAINES[d]}-${UNITES[10 + u]}`;
  }
  if (d === 8) {
    if (u === 0) return pluriel ? 'quatre-vingts' : 'quatre-vingt';
    return `quatre-vingt-${UNITES[u]}`;
  }
  if (u === 0) return DIZAINES[d];
  if (u === 1) return `${DIZAINES[d]} et un`;
  return `${DIZAINES[d]}-${UNITES[u]}`;
}

/** 1 to 999. */
function troisChiffres(n: number, pluriel: boolean): string {
  if (n < 100) return deuxChiffres(n, pluriel);
  const c = Math.floor(n / 100);
  const r = n % 100;
  let texte = c === 1 ? 'cent' : `${UNITES[c]} cent`;
  if (r === 0) {
    if (c > 1 && pluriel) texte += 's';
    return texte;
  }
  return `${texte} ${deuxChiffres(r, pluriel)}`;
}

function entierEnLettres(n: number): string {
  if (n === 0) return 'zéro';
  const milliards = Math.floor(n / 1e9);
  const millions = Math.floor((n % 1e9) / 1e6);
  const milliers = Math.floor((n % 1e6) / 1e3);
  const unites = n % 1e3;
  const parties: string[] = [];
  if (milliards > 0) {
    // Beyond 999 milliards the count of milliards is itself written out in full.
    const texte = milliards < 1000 ? troisChiffres(milliards, true) : entierEnLettres(milliards);
    parties.push(`${texte} milliard${milliards > 1 ? 's' : ''}`);
  }
  if (millions > 0) parties.push(`${troisChiffres(millions, true)} million${millions > 1 ? 's' : ''}`);
  if (milliers === 1) parties.push('mille');
  else if (milliers > 1) parties.push(`${troisChiffres(milliers, false)} mille`);
  if (unites > 0) parties.push(troisChiffres(unites, true));
  return parties.join(' ');
}

/** The whole part of a number in words; "moins " in front of a negative one. */
export function nombreEnLettres(nombre: number): string {
  const n = Number.isFinite(nombre) ? Math.trunc(Math.abs(nombre)) : 0;
  const mots = entierEnLettres(n);
  return nombre < 0 && n > 0 ? `moins ${mots}` : mots;
}

/** Spoken name of a display currency. */
export function nomDevise(devise: string | null | undefined, pluriel: boolean): string {
  const code =
    String(devise ?? '')
      .trim()
      .toUpperCase() || 'FCFA';
  if (code === 'CDF') return pluriel ? 'francs congolais' : 'franc congolais';
  if (code === 'EUR' || code === '€') return pluriel ? 'euros' : 'euro';
  if (code === 'USD' || code === '$') return pluriel ? 'dollars américains' : 'dollar américain';
  return pluriel ? 'francs CFA' : 'franc CFA';
}

/** "Deux cent vingt-cinq mille francs CFA": rounded amount, words, currency, capital first. */
export function sommeEnLettres(montant: number, devise: string | null | undefined): string {
  const valeur = Number(montant);
  const arrondi = Number.isFinite(valeur) ? Math.round(valeur) : 0;
  const texte = `${nombreEnLettres(arrondi)} ${nomDevise(devise, Math.abs(arrondi) > 1)}`;
  return texte.charAt(0).toUpperCase() + texte.slice(1);
}
