import { describe, expect, it } from 'vitest';
import { hacherSecret, hexAleatoire, hexVersOctets, pbkdf2Secours, pbkdf2WebCrypto } from './identifiants';
import { versHex } from '../commun/aleatoire';

const hex = (t: string) => versHex(new TextEncoder().encode(t));

// Published PBKDF2-HMAC-SHA-256 vectors (first 32 bytes), and one at full strength
// computed with `openssl kdf ... PBKDF2`.
const VECTEURS: [string, string, number, string][] = [
  ['password', hex('salt'), 1, '120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b'],
  ['password', hex('salt'), 4096, 'c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a'],
  ['Password', hex('NaCl'), 80000, '4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56'],
  ['passwd', hex('salt'), 1, '55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc'],
  [
    '1234',
    '00112233445566778899aabbccddeeff',
    600000,
    '91d8c5ee08baa388beb6a7a3dc28f7954545651efef819d00cfe5fea3e8c217c',
  ],
];

describe('hacherSecret', () => {
  it.each(VECTEURS)(
    'matches the vector %s / %s / %i with WebCrypto and with the fallback',
    async (secret, sel, c, attendu) => {
      const mdp = new TextEncoder().encode(secret);
      expect(await hacherSecret(secret, sel, c)).toBe(attendu);
      expect(versHex(await pbkdf2WebCrypto(mdp, hexVersOctets(sel), c, globalThis.crypto.subtle))).toBe(attendu);
      expect(versHex(await pbkdf2Secours(mdp, hexVersOctets(sel), c))).toBe(attendu);
    },
  );

  it('gives the same digest through both paths for unusual secrets', async () => {
    for (const secret of ['', 'é€😀', ' 123456 ', 'x'.repeat(300)]) {
      const sel = hexAleatoire();
      const mdp = new TextEncoder().encode(secret);
      const webcrypto = await hacherSecret(secret, sel, 1000);
      expect(webcrypto).toMatch(/^[0-9a-f]{64}$/);
      expect(versHex(await pbkdf2Secours(mdp, hexVersOctets(sel), 1000))).toBe(webcrypto);
    }
  });

  it('uses the fallback when the page has no crypto.subtle', async () => {
    const original = Object.getOwnPropertyDescriptor(globalThis, 'crypto')!;
    const vrai = globalThis.crypto;
    Object.defineProperty(globalThis, 'crypto', {
      configurable: true,
      value: { getRandomValues: (a: Uint8Array) => vrai.getRandomValues(a) },
    });
    try {
      expect(await hacherSecret('password', hex('salt'), 4096)).toBe(VECTEURS[1][3]);
    } finally {
      Object.defineProperty(globalThis, 'crypto', original);
    }
  });

  it('depends on the salt', async () => {
    const [a, b] = [hexAleatoire(), hexAleatoire()];
    expect(await hacherSecret('123456', a, 10)).not.toBe(await hacherSecret('123456', b, 10));
    expect(await hacherSecret('123456', a, 10)).toBe(await hacherSecret('123456', a, 10));
  });
});

describe('hexAleatoire and hex reading', () => {
  it('gives 2n lower-case digits', () => {
    expect(hexAleatoire()).toMatch(/^[0-9a-f]{32}$/);
    expect(hexAleatoire(8)).toMatch(/^[0-9a-f]{16}$/);
    expect(hexAleatoire()).not.toBe(hexAleatoire());
  });
  it.each([
    ['0aff', [10, 255]],
    ['0af', [10]],
    ['', []],
    ['ABcd', [171, 205]],
  ])('reads %s', (h, octets) => {
    expect([...hexVersOctets(h)]).toEqual(octets);
  });
});
