// Base64 of byte strings, for files handed to the host's bridge. Works in workers too.

export function base64VersOctets(base64: string): Uint8Array {
  const binaire = atob(base64.replace(/\s+/g, ''));
  const octets = new Uint8Array(binaire.length);
  for (let i = 0; i < binaire.length; i++) octets[i] = binaire.charCodeAt(i);
  return octets;
}

// Slices a multiple of 3 bytes long encode without padding in between, so their
// base64 texts simply follow one another.
const TRANCHE = 3 * 8192;

export function octetsVersBase64(octets: Uint8Array): string {
  const morceaux: string[] = [];
  for (let debut = 0; debut < octets.length; debut += TRANCHE) {
    const t = octets.subarray(debut, Math.min(octets.length, debut + TRANCHE));
    morceaux.push(btoa(String.fromCharCode.apply(null, t as unknown as number[])));
  }
  return morceaux.join('');
}

/** Base64 of a text's UTF-8 bytes. */
export const texteVersBase64 = (texte: string) => octetsVersBase64(new TextEncoder().encode(texte));
