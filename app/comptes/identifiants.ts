// Credential digests and random secrets. WebCrypto where the page is a secure
// context; @noble/hashes otherwise (a collaborator's phone on plain http), with the
// same results.
import { pbkdf2Async } from '@noble/hashes/pbkdf2.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { octetsAleatoires, versHex } from '../commun/aleatoire';

export const ITERATIONS = 600000;
export const LONGUEUR_CONDENSAT = 32;
export const LONGUEUR_SEL = 16;

/** n secure random bytes as lower-case hexadecimal text. */
export function hexAleatoire(n: number = LONGUEUR_SEL): string {
  return versHex(octetsAleatoires(n));
}

/** Bytes of a hexadecimal text, two digits at a time from the start (odd tail ignored). */
export function hexVersOctets(hex: string): Uint8Array {
  const n = Math.floor(hex.length / 2);
  const octets = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    const v = parseInt(hex.slice(2 * i, 2 * i + 2), 16);
    octets[i] = Number.isNaN(v) ? 0 : v;
  }
  return octets;
}

function subtil(): SubtleCrypto | null {
  try {
    return globalThis.crypto?.subtle ?? null;
  } catch {
    return null;
  }
}

export async function pbkdf2WebCrypto(
  secret: Uint8Array,
  sel: Uint8Array,
  iterations: number,
  s: SubtleCrypto,
): Promise<Uint8Array> {
  const cle = await s.importKey('raw', secret as BufferSource, 'PBKDF2', false, ['deriveBits']);
  const bits = await s.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: sel as BufferSource, iterations },
    cle,
    LONGUEUR_CONDENSAT * 8,
  );
  return new Uint8Array(bits);
}

export function pbkdf2Secours(secret: Uint8Array, sel: Uint8Array, iterations: number): Promise<Uint8Array> {
  // The async variant yields to the event loop so the page stays responsive.
  return pbkdf2Async(sha256, secret, sel, { c: iterations, dkLen: LONGUEUR_CONDENSAT, asyncTick: 20 });
}

/** PBKDF2-HMAC-SHA-256 of the secret with the salt, as 64 hexadecimal digits. */
export async function hacherSecret(secret: string, selHex: string, iterations: number = ITERATIONS): Promise<string> {
  const motDePasse = new TextEncoder().encode(secret);
  const sel = hexVersOctets(selHex);
  const s = subtil();
  if (s) {
    try {
      return versHex(await pbkdf2WebCrypto(motDePasse, sel, iterations, s));
    } catch {
      // Some engines refuse an empty key: the fallback gives the same digest.
    }
  }
  return versHex(await pbkdf2Secours(motDePasse, sel, iterations));
}
