import { describe, expect, it } from 'vitest';
import { comparerVersions } from './versions';

describe('comparerVersions', () => {
  it.each<[unknown, unknown, number]>([
    ['2.2.0', '2.1.0', 1],
    ['2.1.9', '2.2.0', -1],
    ['v2.2.0', '2.2', 0],
    ['V2.2.0', '2.2.0', 0],
    ['V3', '2.99.99', 1],
    ['2.10.0', '2.9.5', 1],
    ['2.9.5', '2.10.0', -1],
    ['2.2.1', '2.2', 1],
    ['2.2.x', '2.2.0', 0],
    ['2.x.1', '2.0.1', 0],
    ['2..1', '2.0.1', 0],
    ['2.2.1.7', '2.2.1', 0],
    ['', '0.0.0', 0],
    // Manifest members arrive untyped
    [null, '0.0.0', 0],
    [undefined, '0.0.1', -1],
    [3, '2.99.99', 1],
    [{}, '1.0.0', -1],
  ])('%s against %s gives %i', (a, b, signe) => {
    expect(Math.sign(comparerVersions(a, b))).toBe(signe);
  });
});
