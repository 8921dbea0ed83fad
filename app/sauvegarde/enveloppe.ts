// The encrypted backup file: its envelope members, their order, and its exact text.
// Bytes are written as JSON arrays of decimal numbers with two-space indentation, one
// number per line, which makes files of several tens of megabytes: the text is built
// directly as bytes instead of through JSON.stringify.
import produit from '../../produit.json';

export const ITERATIONS_DEFAUT = 600000;
/** Above this a file is not ours: a hostile count would hold the key derivation for hours. */
export const ITERATIONS_MAX = 10_000_000;
export const TAILLE_SEL = 16;
export const TAILLE_IV = 12;

/** The file's content, with byte strings held as bytes. */
export interface Enveloppe {
  version: 1;
  algorithme: 'AES-256-GCM';
  kdf: 'PBKDF2-SHA-256';
  iterations: number;
  sel: Uint8Array;
  iv: Uint8Array;
  /** Ciphertext of the payload followed by the 16-byte authentication tag. */
  donnees: Uint8Array;
}

export const nomFichierSauvegarde = (ms: number) => `${produit.prefixe.toLowerCase()}-sauvegarde-${ms}.vestra.json`;

const encodeur = new TextEncoder();

// "    n,\n" for every byte value, and the same without the comma for the last one.
const LIGNES = Array.from({ length: 256 }, (_, n) => encodeur.encode(`    ${n},\n`));
const DERNIERES = Array.from({ length: 256 }, (_, n) => encodeur.encode(`    ${n}\n`));

function tailleTableau(octets: Uint8Array): number {
  let n = 0;
  for (let i = 0; i < octets.length; i++) n += LIGNES[octets[i]].length;
  return n - 1; // the last line has no comma
}

/** Exactly `JSON.stringify(envelope with byte arrays as number arrays, null, 2)`, as UTF-8. */
export function octetsEnveloppe(e: Enveloppe): Uint8Array {
  const entete = encodeur.encode(
    `{\n  "version": ${e.version},\n  "algorithme": ${JSON.stringify(e.algorithme)},\n` +
      `  "kdf": ${JSON.stringify(e.kdf)},\n  "iterations": ${e.iterations},\n`,
  );
  const membres: [string, Uint8Array][] = [
    ['sel', e.sel],
    ['iv', e.iv],
    ['donnees', e.donnees],
  ];
  const ouvertures = membres.map(([nom, octets]) => encodeur.encode(`  "${nom}": [${octets.length ? '\n' : ''}`));
  const fermetures = membres.map(([, octets], i) =>
    encodeur.encode(`${octets.length ? '  ' : ''}]${i < membres.length - 1 ? ',\n' : '\n}'}`),
  );
  let total = entete.length;
  membres.forEach(([, octets], i) => {
    total += ouvertures[i].length + (octets.length ? tailleTableau(octets) : 0) + fermetures[i].length;
  });
  const sortie = new Uint8Array(total);
  let p = 0;
  const poser = (b: Uint8Array) => {
    sortie.set(b, p);
    p += b.length;
  };
  poser(entete);
  membres.forEach(([, octets], i) => {
    poser(ouvertures[i]);
    const fin = octets.length - 1;
    for (let j = 0; j < fin; j++) poser(LIGNES[octets[j]]);
    if (octets.length) poser(DERNIERES[octets[fin]]);
    poser(fermetures[i]);
  });
  return sortie;
}

function octetsDe(v: unknown): Uint8Array {
  if (v instanceof Uint8Array) return v;
  if (!Array.isArray(v)) throw new Error('tableau d’octets attendu');
  const octets = new Uint8Array(v.length);
  for (let i = 0; i < v.length; i++) {
    const n = v[i];
    if (typeof n !== 'number' || !Number.isInteger(n) || n < 0 || n > 255) throw new Error('octet invalide');
    octets[i] = n;
  }
  return octets;
}

/**
 * Reads the members a restore needs from a parsed file. The version, algorithm and
 * KDF names are not checked; a missing or zero iteration count means the default, a
 * count above `ITERATIONS_MAX` is refused before any key is derived.
 */
export function lireEnveloppe(objet: unknown): Enveloppe {
  if (!objet || typeof objet !== 'object' || Array.isArray(objet)) throw new Error('enveloppe attendue');
  const o = objet as Record<string, unknown>;
  const brut = o.iterations;
  let iterations = ITERATIONS_DEFAUT;
  if (brut !== undefined && brut !== null && brut !== 0) {
    if (typeof brut !== 'number' || !Number.isInteger(brut) || brut < 0 || brut > ITERATIONS_MAX) {
      throw new Error('itérations invalides');
    }
    iterations = brut;
  }
  const sel = octetsDe(o.sel);
  const iv = octetsDe(o.iv);
  const donnees = octetsDe(o.donnees);
  if (iv.length === 0 || donnees.length < 16) throw new Error('enveloppe incomplète');
  return { version: 1, algorithme: 'AES-256-GCM', kdf: 'PBKDF2-SHA-256', iterations, sel, iv, donnees };
}
