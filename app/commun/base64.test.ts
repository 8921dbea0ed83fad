import { describe, expect, it } from 'vitest';
import { base64VersOctets, octetsVersBase64, texteVersBase64 } from './base64';

describe('base64', () => {
  it.each([0, 1, 2, 3, 24575, 24576, 24577, 70000])('round trip of %i bytes matches the platform encoder', (n) => {
    const octets = Uint8Array.from({ length: n }, (_, i) => (i * 131 + 7) % 256);
    const b64 = octetsVersBase64(octets);
    expect(b64).toBe(Buffer.from(octets).toString('base64'));
    expect(base64VersOctets(b64)).toEqual(octets);
  });

  it('encodes text as UTF-8', () => {
    expect(texteVersBase64('\uFEFFÉté;"x"')).toBe(Buffer.from('\uFEFFÉté;"x"', 'utf8').toString('base64'));
  });
});
