import { describe, expect, it } from 'vitest';
import { nouvelUuid, uuidDepuisOctets } from './aleatoire';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe('UUIDs', () => {
  it('stamps version 4 and the variant on random bytes', () => {
    expect(uuidDepuisOctets(new Uint8Array(16).fill(0xff))).toBe('ffffffff-ffff-4fff-bfff-ffffffffffff');
    expect(uuidDepuisOctets(new Uint8Array(16))).toBe('00000000-0000-4000-8000-000000000000');
  });

  it('builds v4 UUIDs from getRandomValues where randomUUID is missing (plain http)', () => {
    const original = Object.getOwnPropertyDescriptor(globalThis, 'crypto')!;
    const vrai = globalThis.crypto;
    Object.defineProperty(globalThis, 'crypto', {
      configurable: true,
      value: { getRandomValues: (a: Uint8Array) => vrai.getRandomValues(a) },
    });
    try {
      const ids = new Set(Array.from({ length: 50 }, () => nouvelUuid()));
      expect(ids.size).toBe(50);
      for (const id of ids) expect(id).toMatch(UUID_V4);
    } finally {
      Object.defineProperty(globalThis, 'crypto', original);
    }
  });
});
