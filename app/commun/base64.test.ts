import { describe, expect, it } from 'vitest';
import { base64VersOctets, octetsVersBase64, octetsVersBase64ParEtapes } from './base64';

describe('base64', () => {
  it.each([0, 1, 2, 3, 24575, 24576, 24577, 70000])('round trip of %i bytes matches the platform encoder', (n) => {
    const octets = Uint8Array.from({ length: n }, (_, i) => (i * 131 + 7) % 256);
    const b64 = octetsVersBase64(octets);
    expect(b64).toBe(Buffer.from(octets).toString('base64'));
    expect(base64VersOctets(b64)).toEqual(octets);
  });

  // Slices of 24 576 bytes, a pause before every fortieth slice after the first.
  it.each([
    [0, 0],
    [1, 0],
    [24576 * 40, 0],
    [24576 * 40 + 1, 1],
    [24576 * 81 + 5, 2],
  ])('step by step, %i bytes give the same text with %i pause(s)', async (n, attendues) => {
    const octets = Uint8Array.from({ length: n }, (_, i) => (i * 131 + 7) % 256);
    let pauses = 0;
    const texte = await octetsVersBase64ParEtapes(octets, async () => {
      pauses++;
    });
    expect(texte).toBe(Buffer.from(octets).toString('base64'));
    expect(pauses).toBe(attendues);
  });
});
