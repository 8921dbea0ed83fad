// Widths of list columns and form fields from what they show: drawn texts are measured
// once per data change (amounts from the extreme values, texts from a sample of rows),
// and the room there is is shared between the columns that can wrap.

/** Font of a measured text: size in px and weight. */
export interface Police {
  taille: number;
  graisse?: number;
}

// Generous widths (in em) for when no canvas is at hand (tests without a browser).
function estimation(texte: string): number {
  let em = 0;
  for (const c of texte) {
    if (c === ' ' || c === '\u00A0' || c === '\u202F') em += 0.32;
    else if (/[0-9]/.test(c)) em += 0.64;
    else if (/[il1!.,;:'’|()[\]/\\-]/.test(c)) em += 0.36;
    else if (/[MW@#%mw]/.test(c)) em += 0.95;
    else if (/[A-ZÀ-Ý]/.test(c)) em += 0.72;
    else em += 0.62;
  }
  return em;
}

let contexte: OffscreenCanvasRenderingContext2D | null | undefined;
let famille = '';
const CACHE = new Map<string, number>();

function contexteMesure(): OffscreenCanvasRenderingContext2D | null {
  if (contexte !== undefined) return contexte;
  contexte = null;
  if (typeof OffscreenCanvas === 'function' && typeof document !== 'undefined') {
    try {
      contexte = new OffscreenCanvas(1, 1).getContext('2d');
      famille = getComputedStyle(document.body).fontFamily || 'sans-serif';
    } catch {
      contexte = null;
    }
  }
  return contexte;
}

/** Drawn width of a one-line text in px, in the page's font. */
export function largeurTexte(texte: string, police: Police): number {
  const graisse = police.graisse ?? 400;
  const cle = `${graisse}|${police.taille}|${texte}`;
  const connue = CACHE.get(cle);
  if (connue !== undefined) return connue;
  const c = contexteMesure();
  let l: number;
  if (c) {
    c.font = `${graisse} ${police.taille}px ${famille}`;
    l = c.measureText(texte).width;
  } else {
    l = estimation(texte) * police.taille;
  }
  if (CACHE.size > 4000) CACHE.clear();
  CACHE.set(cle, l);
  return l;
}

/** The widest word (what a line cannot be broken inside; no-break spaces hold) of a text. */
export function plusLongMot(texte: string, police: Police): number {
  let max = 0;
  for (const mot of texte.split(/[ \t\n]+/)) if (mot) max = Math.max(max, largeurTexte(mot, police));
  return max;
}

/**
 * What a column needs: `ideal` shows everything on one line; `min` is the least it can
 * take (a column that does not wrap has min = ideal); `fixe` columns never take extra room
 * nor change with the font. `marge` is the part of the width that does not follow the font
 * (cell margins, badge padding); the rest is drawn text.
 */
export interface BesoinColonne {
  min: number;
  ideal: number;
  souple: boolean;
  fixe?: boolean;
  marge?: number;
}

/** The needs with the text drawn `echelle` times its size (margins and fixed columns unchanged). */
export function besoinsAEchelle(besoins: readonly BesoinColonne[], echelle: number): BesoinColonne[] {
  if (echelle === 1) return [...besoins];
  return besoins.map((b) => {
    if (b.fixe) return b;
    const m = b.marge ?? 0;
    return { ...b, min: m + (b.min - m) * echelle, ideal: m + (b.ideal - m) * echelle };
  });
}

/**
 * Size of the text (1 = as designed) at which the columns fit the room: 1 when they do,
 * otherwise just small enough, but never below `plancher` (then the frame scrolls).
 */
export function echelleAjustee(besoins: readonly BesoinColonne[], disponible: number, plancher: number): number {
  const min = besoins.reduce((s, b) => s + b.min, 0);
  if (disponible <= 0 || min <= disponible) return 1;
  let fixe = 0;
  let texte = 0;
  for (const b of besoins) {
    if (b.fixe) fixe += b.min;
    else {
      fixe += b.marge ?? 0;
      texte += b.min - (b.marge ?? 0);
    }
  }
  if (texte <= 0) return 1;
  const e = Math.floor(((disponible - fixe) / texte) * 1000) / 1000;
  return Math.max(plancher, Math.min(1, e));
}

/**
 * Widths from the room there is. Every column first gets its ideal when all ideals fit,
 * the columns that can wrap sharing what is left over; otherwise the columns that do not
 * wrap keep their ideal and the others share the rest between their minimum and their
 * ideal. When even the minimums do not fit, the total is wider than the room (the frame
 * then scrolls sideways): nothing is ever drawn narrower than it needs.
 */
export function repartirLargeurs(besoins: readonly BesoinColonne[], disponible: number): number[] {
  const ideal = besoins.reduce((s, b) => s + b.ideal, 0);
  if (ideal <= disponible) {
    const largeurs = besoins.map((b) => b.ideal);
    const reste = disponible - ideal;
    let receveurs = besoins.map((b, i) => (b.souple ? i : -1)).filter((i) => i >= 0);
    if (receveurs.length === 0) receveurs = besoins.map((b, i) => (b.fixe ? -1 : i)).filter((i) => i >= 0);
    const poids = receveurs.reduce((s, i) => s + besoins[i].ideal, 0);
    for (const i of receveurs) largeurs[i] += poids > 0 ? (reste * besoins[i].ideal) / poids : reste / receveurs.length;
    return largeurs.map(arrondir);
  }
  const rigide = besoins.reduce((s, b) => s + (b.souple ? 0 : b.ideal), 0);
  const minimums = besoins.reduce((s, b) => s + (b.souple ? b.min : 0), 0);
  const ecarts = besoins.reduce((s, b) => s + (b.souple ? b.ideal - b.min : 0), 0);
  const reste = Math.max(0, disponible - rigide - minimums);
  const part = ecarts > 0 ? Math.min(1, reste / ecarts) : 0;
  return besoins.map((b) => arrondir(b.souple ? b.min + (b.ideal - b.min) * part : b.ideal));
}

// Rounded down to a tenth of a pixel: the sum never exceeds the room because of rounding.
const arrondir = (n: number) => Math.floor(n * 10) / 10;

/** At most `n` rows spread evenly over the list (all of them when there are fewer). */
export function echantillon<T>(lignes: readonly T[], n = 200): T[] {
  if (lignes.length <= n) return [...lignes];
  const pas = lignes.length / n;
  return Array.from({ length: n }, (_, i) => lignes[Math.floor(i * pas)]);
}

/** The text with the longest run of characters without a space, among all the texts (one pass). */
export function texteAuPlusLongMot(textes: Iterable<string>): string {
  let meilleur = '';
  let record = 0;
  for (const t of textes) {
    let courant = 0;
    for (let i = 0; i < t.length; i++) {
      const c = t.charCodeAt(i);
      if (c === 32 || c === 9 || c === 10) courant = 0;
      else if (++courant > record) {
        record = courant;
        meilleur = t;
      }
    }
  }
  return meilleur;
}

/** The longest of the texts, by length (one pass, nothing measured). */
export function texteLePlusLong(textes: Iterable<string>): string {
  let meilleur = '';
  for (const t of textes) if (t.length > meilleur.length) meilleur = t;
  return meilleur;
}
