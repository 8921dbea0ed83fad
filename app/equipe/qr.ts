// QR code (model 2) of an invitation link, drawn without a library. A join link is short,
// so the encoder keeps to byte mode, error-correction level L, versions 1 to 8 and the
// single mask 000: no mode switching, no mask scoring, nothing a link does not need.

interface VersionQr {
  /** Modules per side. */
  cote: number;
  /** Data codewords of the whole symbol. */
  donnees: number;
  /** Error-correction codewords of each block. */
  correction: number;
  blocs: number;
  /** Row and column centres of the alignment patterns. */
  centres: readonly number[];
}

// Level L only; index 0 is version 1.
const VERSIONS: readonly VersionQr[] = [
  { cote: 21, donnees: 19, correction: 7, blocs: 1, centres: [] },
  { cote: 25, donnees: 34, correction: 10, blocs: 1, centres: [6, 18] },
  { cote: 29, donnees: 55, correction: 15, blocs: 1, centres: [6, 22] },
  { cote: 33, donnees: 80, correction: 20, blocs: 1, centres: [6, 26] },
  { cote: 37, donnees: 108, correction: 26, blocs: 1, centres: [6, 30] },
  { cote: 41, donnees: 136, correction: 18, blocs: 2, centres: [6, 34] },
  { cote: 45, donnees: 156, correction: 20, blocs: 2, centres: [6, 22, 38] },
  { cote: 49, donnees: 194, correction: 24, blocs: 2, centres: [6, 24, 42] },
];

export const VERSION_QR_MAX = VERSIONS.length;
/** Bytes the largest version holds: its data codewords less the mode and the byte count. */
export const OCTETS_QR_MAX = VERSIONS[VERSION_QR_MAX - 1].donnees - 2;

// Format information of level L with mask 000, already BCH-coded and masked.
const FORMAT_L_MASQUE_0 = 0x77c4;
// 18-bit version information; versions below 7 carry none.
const INFO_VERSION: Readonly<Record<number, number>> = { 7: 0x7c94, 8: 0x85bc };

const MODE_OCTETS = 0b0100;
const BOURRAGE = [0xec, 0x11];
const MARGE = 4;
const PREFIXE_SVG = 'data:image/svg+xml;charset=utf-8,';

// GF(256) over x^8 + x^4 + x^3 + x^2 + 1, built once. The exponent table runs to 512
// entries so that a sum of two logarithms indexes it without a modulo.
const [EXP, LOG] = ((): [Uint8Array, Uint8Array] => {
  const exp = new Uint8Array(512);
  const log = new Uint8Array(256);
  let x = 1;
  for (let i = 0; i < 255; i++) {
    exp[i] = x;
    log[x] = i;
    x <<= 1;
    if (x & 0x100) x ^= 0x11d;
  }
  for (let i = 255; i < 512; i++) exp[i] = exp[i - 255];
  return [exp, log];
})();

const produit = (a: number, b: number) => (a === 0 || b === 0 ? 0 : EXP[LOG[a] + LOG[b]]);

/** Smallest version whose data codewords hold `nbOctets` bytes plus mode and count (8 at most). */
export function versionQr(nbOctets: number): number {
  const i = VERSIONS.findIndex((v) => v.donnees >= nbOctets + 2);
  return i < 0 ? VERSION_QR_MAX : i + 1;
}

/** Data codewords of a version: mode, byte count, bytes, terminator, then pad codewords. */
export function motsDeDonnees(octets: Uint8Array, version: number): number[] {
  const capacite = VERSIONS[version - 1].donnees * 8;
  const bits: number[] = [];
  const ecrire = (valeur: number, longueur: number) => {
    for (let i = longueur - 1; i >= 0; i--) bits.push((valeur >>> i) & 1);
  };
  ecrire(MODE_OCTETS, 4);
  ecrire(octets.length, 8);
  for (const o of octets) ecrire(o, 8);
  ecrire(0, Math.min(4, capacite - bits.length));
  ecrire(0, (8 - (bits.length % 8)) % 8);
  const mots: number[] = [];
  for (let i = 0; i < bits.length; i += 8) mots.push(bits.slice(i, i + 8).reduce((m, b) => (m << 1) | b, 0));
  for (let i = 0; mots.length < capacite / 8; i++) mots.push(BOURRAGE[i % 2]);
  return mots;
}

/** Reed–Solomon error-correction codewords of one block: the remainder of bloc·x^e by the generator. */
export function correctionReedSolomon(bloc: readonly number[], nbCorrection: number): number[] {
  // Generator (x − α^0)…(x − α^(e−1)), highest degree first; its leading 1 is implied below.
  let generateur = [1];
  for (let i = 0; i < nbCorrection; i++) {
    const suivant = [...generateur, 0];
    for (let j = 1; j < suivant.length; j++) suivant[j] ^= produit(generateur[j - 1], EXP[i]);
    generateur = suivant;
  }
  const reste = new Array<number>(nbCorrection).fill(0);
  for (const mot of bloc) {
    const facteur = mot ^ (reste.shift() as number);
    reste.push(0);
    for (let j = 0; j < nbCorrection; j++) reste[j] ^= produit(generateur[j + 1], facteur);
  }
  return reste;
}

// Blocks of a version are of equal length: their first codewords in block order, then
// their second ones, and so on.
function entrelacer(blocs: readonly number[][]): number[] {
  return blocs[0].flatMap((_, i) => blocs.map((b) => b[i]));
}

/** Data then error-correction codewords, interleaved across the blocks, as placed in the symbol. */
export function motsDeCodeQr(octets: Uint8Array, version: number): number[] {
  const v = VERSIONS[version - 1];
  const donnees = motsDeDonnees(octets, version);
  const parBloc = donnees.length / v.blocs;
  const blocs = Array.from({ length: v.blocs }, (_, i) => donnees.slice(i * parBloc, (i + 1) * parBloc));
  return [...entrelacer(blocs), ...entrelacer(blocs.map((b) => correctionReedSolomon(b, v.correction)))];
}

export interface MatriceQr {
  version: number;
  /** Modules per side, quiet zone excluded. */
  cote: number;
  /** `modules[ligne][colonne]`: true for a dark module. */
  modules: boolean[][];
  /** Function modules (finders, timing, alignment, format and version information). */
  fonction: boolean[][];
}

/** Module matrix of a text, encoded as UTF-8; past the largest version only its first bytes are kept. */
export function matriceQr(texte: string): MatriceQr {
  const tous = new TextEncoder().encode(texte);
  const octets = tous.length > OCTETS_QR_MAX ? tous.subarray(0, OCTETS_QR_MAX) : tous;
  const version = versionQr(octets.length);
  const v = VERSIONS[version - 1];
  const s = v.cote;
  const modules = Array.from({ length: s }, () => new Array<boolean>(s).fill(false));
  const fonction = Array.from({ length: s }, () => new Array<boolean>(s).fill(false));
  const poser = (ligne: number, colonne: number, sombre: boolean) => {
    modules[ligne][colonne] = sombre;
    fonction[ligne][colonne] = true;
  };

  // Finder patterns with their light separators, cut at the edge of the matrix.
  for (const [l0, c0] of [
    [0, 0],
    [0, s - 7],
    [s - 7, 0],
  ]) {
    for (let dl = -1; dl <= 7; dl++) {
      for (let dc = -1; dc <= 7; dc++) {
        const l = l0 + dl;
        const c = c0 + dc;
        if (l < 0 || l >= s || c < 0 || c >= s) continue;
        const dedans = dl >= 0 && dl <= 6 && dc >= 0 && dc <= 6;
        const anneau = dl === 0 || dl === 6 || dc === 0 || dc === 6;
        const coeur = dl >= 2 && dl <= 4 && dc >= 2 && dc <= 4;
        poser(l, c, dedans && (anneau || coeur));
      }
    }
  }

  for (let p = 8; p <= s - 9; p++) {
    poser(6, p, p % 2 === 0);
    poser(p, 6, p % 2 === 0);
  }

  // Alignment patterns, except the three centres that fall on a finder.
  for (const l of v.centres) {
    for (const c of v.centres) {
      if ((l === 6 && c === 6) || (l === 6 && c === s - 7) || (l === s - 7 && c === 6)) continue;
      for (let dl = -2; dl <= 2; dl++) {
        for (let dc = -2; dc <= 2; dc++) poser(l + dl, c + dc, Math.max(Math.abs(dl), Math.abs(dc)) !== 1);
      }
    }
  }

  poser(s - 8, 8, true);

  // Format information is written after the data; its modules are only reserved here.
  for (let p = 0; p <= 8; p++) {
    if (p === 6) continue;
    poser(8, p, false);
    poser(p, 8, false);
  }
  for (let p = 1; p <= 8; p++) {
    poser(8, s - p, false);
    if (p !== 8) poser(s - p, 8, false);
  }

  const infoVersion = INFO_VERSION[version];
  if (infoVersion !== undefined) {
    for (let i = 0; i < 18; i++) {
      const sombre = ((infoVersion >>> i) & 1) === 1;
      poser(Math.floor(i / 3), s - 11 + (i % 3), sombre);
      poser(s - 11 + (i % 3), Math.floor(i / 3), sombre);
    }
  }

  // Data: column pairs from the right edge, skipping the vertical timing column, in a
  // zigzag that goes up then down; mask 000 inverts modules where row + column is even.
  const mots = motsDeCodeQr(octets, version);
  const nbBits = mots.length * 8;
  let i = 0;
  let montant = true;
  for (let d = s - 1; d > 0; d -= 2) {
    const droite = d > 6 ? d : d - 1;
    for (let k = 0; k < s; k++) {
      const ligne = montant ? s - 1 - k : k;
      for (const colonne of [droite, droite - 1]) {
        if (fonction[ligne][colonne]) continue;
        const bit = i < nbBits && ((mots[i >>> 3] >>> (7 - (i & 7))) & 1) === 1;
        i++;
        modules[ligne][colonne] = bit !== ((ligne + colonne) % 2 === 0);
      }
    }
    montant = !montant;
  }

  for (let b = 0; b < 15; b++) {
    const sombre = ((FORMAT_L_MASQUE_0 >>> b) & 1) === 1;
    modules[b < 6 ? b : b < 8 ? b + 1 : s - 15 + b][8] = sombre;
    modules[8][b < 8 ? s - 1 - b : b === 8 ? 7 : 14 - b] = sombre;
  }

  return { version, cote: s, modules, fonction };
}

/** SVG image of the QR code of `texte`, as a data address an image element shows directly. */
export function encoderQrSvg(texte: string, taille = 220): string {
  const { cote, modules } = matriceQr(texte);
  const vue = cote + 2 * MARGE;
  let trace = '';
  for (let l = 0; l < cote; l++) {
    for (let c = 0; c < cote; c++) if (modules[l][c]) trace += `M${c + MARGE},${l + MARGE}h1v1h-1z`;
  }
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${taille}" height="${taille}" viewBox="0 0 ${vue} ${vue}">` +
    '<rect width="100%" height="100%" fill="#FFFFFF"/>' +
    `<path fill="#111318" d="${trace}"/>` +
    '</svg>';
  // encodeURIComponent leaves exactly A–Z a–z 0–9 - _ . ! ~ * ' ( ) as they are.
  return PREFIXE_SVG + encodeURIComponent(svg);
}
