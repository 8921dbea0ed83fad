// Random identifiers. A page served over plain http from a LAN address has no
// crypto.randomUUID (not a secure context), but getRandomValues is always there.

export function octetsAleatoires(n: number): Uint8Array {
  const octets = new Uint8Array(n);
  globalThis.crypto.getRandomValues(octets);
  return octets;
}

export function versHex(octets: Uint8Array): string {
  let texte = '';
  for (let i = 0; i < octets.length; i++) texte += octets[i].toString(16).padStart(2, '0');
  return texte;
}

/** Canonical lower-case v4 UUID. */
export function nouvelUuid(): string {
  const c = globalThis.crypto as Crypto & { randomUUID?: () => string };
  if (typeof c.randomUUID === 'function') {
    try {
      return c.randomUUID();
    } catch {
      /* not a secure context: fall through */
    }
  }
  return uuidDepuisOctets(octetsAleatoires(16));
}

export function uuidDepuisOctets(octets: Uint8Array): string {
  const o = Uint8Array.from(octets.subarray(0, 16));
  o[6] = (o[6] & 0x0f) | 0x40;
  o[8] = (o[8] & 0x3f) | 0x80;
  const h = versHex(o);
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}
