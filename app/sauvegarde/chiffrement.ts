// AES-256-GCM under a key derived from the passphrase by PBKDF2-SHA-256. Runs on the
// platform's cryptographic service, in the backup worker or on the page alike.
import { octetsAleatoires } from '../commun/aleatoire';
import { ITERATIONS_DEFAUT, TAILLE_IV, TAILLE_SEL, lireEnveloppe, type Enveloppe } from './enveloppe';

export const LONGUEUR_MIN_PHRASE = 6;
export const MSG_PHRASE_COURTE = 'La phrase de sauvegarde doit contenir au moins 6 caractères.';

function subtil(): SubtleCrypto {
  const s = globalThis.crypto?.subtle;
  if (!s)
    throw new Error('Chiffrement indisponible : ouvrez l’application depuis son programme ou une adresse locale.');
  return s;
}

async function cleDepuisPhrase(
  phrase: string,
  sel: Uint8Array,
  iterations: number,
  usage: KeyUsage,
): Promise<CryptoKey> {
  const s = subtil();
  // The passphrase as typed: no trimming, no Unicode normalisation.
  const brute = await s.importKey('raw', new TextEncoder().encode(phrase) as BufferSource, 'PBKDF2', false, [
    'deriveKey',
  ]);
  return s.deriveKey(
    { name: 'PBKDF2', hash: 'SHA-256', salt: sel as BufferSource, iterations },
    brute,
    { name: 'AES-GCM', length: 256 },
    false,
    [usage],
  );
}

/** Encrypts the payload's compact JSON text (already built) under the passphrase. */
export async function chiffrerTexte(
  texte: string,
  phrase: string,
  iterations: number = ITERATIONS_DEFAUT,
): Promise<Enveloppe> {
  if (phrase.length < LONGUEUR_MIN_PHRASE) throw new Error(MSG_PHRASE_COURTE);
  const sel = octetsAleatoires(TAILLE_SEL);
  const iv = octetsAleatoires(TAILLE_IV);
  const cle = await cleDepuisPhrase(phrase, sel, iterations, 'encrypt');
  const chiffre = await subtil().encrypt(
    { name: 'AES-GCM', iv: iv as BufferSource, tagLength: 128 },
    cle,
    new TextEncoder().encode(texte) as BufferSource,
  );
  return {
    version: 1,
    algorithme: 'AES-256-GCM',
    kdf: 'PBKDF2-SHA-256',
    iterations,
    sel,
    iv,
    donnees: new Uint8Array(chiffre),
  };
}

/** The envelope of a payload object. */
export function chiffrerSauvegarde(payload: unknown, phrase: string, iterations: number = ITERATIONS_DEFAUT) {
  return chiffrerTexte(JSON.stringify(payload), phrase, iterations);
}

/** The payload's text; fails on a wrong passphrase or altered data (tag mismatch). */
export async function dechiffrerTexte(enveloppe: unknown, phrase: string): Promise<string> {
  const e = lireEnveloppe(enveloppe);
  const cle = await cleDepuisPhrase(phrase, e.sel, e.iterations, 'decrypt');
  const clair = await subtil().decrypt(
    { name: 'AES-GCM', iv: e.iv as BufferSource, tagLength: 128 },
    cle,
    e.donnees as BufferSource,
  );
  return new TextDecoder('utf-8', { fatal: true }).decode(clair);
}

/** The payload object; also fails when the decrypted text is not JSON. */
export async function dechiffrerSauvegarde(enveloppe: unknown, phrase: string): Promise<unknown> {
  return JSON.parse(await dechiffrerTexte(enveloppe, phrase));
}

/** A key derived from the passphrase with its salt and count: what a file needs to be read with the passphrase. */
export interface CleSauvegarde {
  /** The 32 bytes of the AES-256 key. */
  cle: number[];
  sel: number[];
  iterations: number;
}

/** Derives the automatic backups' key once, with a fresh salt. */
export async function deriverCle(phrase: string, iterations: number = ITERATIONS_DEFAUT): Promise<CleSauvegarde> {
  if (phrase.length < LONGUEUR_MIN_PHRASE) throw new Error(MSG_PHRASE_COURTE);
  const s = subtil();
  const sel = octetsAleatoires(TAILLE_SEL);
  const brute = await s.importKey('raw', new TextEncoder().encode(phrase) as BufferSource, 'PBKDF2', false, [
    'deriveBits',
  ]);
  const bits = await s.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: sel as BufferSource, iterations },
    brute,
    256,
  );
  return { cle: [...new Uint8Array(bits)], sel: [...sel], iterations };
}

/**
 * The same file as a passphrase export, under a key derived beforehand: the salt is the
 * key's (one per key, not per file), the nonce fresh for every file.
 */
export async function chiffrerAvecCle(texte: string, k: CleSauvegarde): Promise<Enveloppe> {
  const s = subtil();
  const cle = await s.importKey('raw', Uint8Array.from(k.cle) as BufferSource, 'AES-GCM', false, ['encrypt']);
  const iv = octetsAleatoires(TAILLE_IV);
  const chiffre = await s.encrypt(
    { name: 'AES-GCM', iv: iv as BufferSource, tagLength: 128 },
    cle,
    new TextEncoder().encode(texte) as BufferSource,
  );
  return {
    version: 1,
    algorithme: 'AES-256-GCM',
    kdf: 'PBKDF2-SHA-256',
    iterations: k.iterations,
    sel: Uint8Array.from(k.sel),
    iv,
    donnees: new Uint8Array(chiffre),
  };
}
