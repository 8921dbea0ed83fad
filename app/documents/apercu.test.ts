import { describe, expect, it } from 'vitest';
import { STRUCTURE_DEFAUT } from '../donnees/identite';
import { echelleAjustee, pagesApercu, pasZoom, pourcentage } from './apercu';
import type { DocumentA4 } from './modele';

const doc = (lignes: number, orientation: 'portrait' | 'landscape', extra: Partial<DocumentA4> = {}): DocumentA4 => ({
  titre: 't',
  dateDocument: '01/01/2026',
  structure: STRUCTURE_DEFAUT,
  entetes: ['a'],
  lignes: Array.from({ length: lignes }, (_, i) => [String(i)]),
  alignements: [],
  alignementsEntetes: [],
  alignementsCellules: [],
  densiteTableau: 'normal',
  signable: true,
  orientation,
  ...extra,
});

describe('preview pages', () => {
  it.each([
    [
      40,
      'portrait',
      [
        [0, 18],
        [18, 36],
        [36, 40],
      ],
    ],
    [18, 'portrait', [[0, 18]]],
    [
      19,
      'portrait',
      [
        [0, 18],
        [18, 19],
      ],
    ],
    [
      25,
      'landscape',
      [
        [0, 12],
        [12, 24],
        [24, 25],
      ],
    ],
    [0, 'landscape', [[0, 0]]],
  ] as const)('%i rows in %s', (n, o, attendu) => {
    const p = pagesApercu(doc(n, o));
    expect(p.map((x) => [x.debut, x.fin])).toEqual(attendu);
    expect(p.map((x) => x.derniere)).toEqual(attendu.map((_, i) => i === attendu.length - 1));
  });

  it('keeps a record sheet or a document with sections on one page', () => {
    const paires = [{ libelle: 'a', valeur: 'b', estMontant: false, pleineLargeur: false }];
    expect(pagesApercu(doc(40, 'portrait', { pairesFiche: paires }))).toHaveLength(1);
    expect(pagesApercu(doc(40, 'portrait', { sections: [{ titre: 's', paragraphes: [] }] }))).toHaveLength(1);
  });
});

describe('zoom', () => {
  it.each([
    ['width', 2000, 900, 794, 1123, 1],
    ['width', 600, 900, 794, 1123, 0.7305],
    ['page', 1200, 800, 794, 1123, 0.6946],
    ['page', 1200, 800, 794, 1500, 0.52],
    ['width', 100, 100, 794, 1123, 0.3023],
    ['width', 100, 100, 1123, 794, 0.2137],
  ] as const)('%s mode in %ix%i', (mode, l, h, fl, contenu, attendu) => {
    expect(echelleAjustee(mode, l, h, fl, contenu, fl === 794 ? 1123 : 794)).toBe(attendu);
  });

  it('steps by 12 points and stops at 20 % and 200 %', () => {
    let e = 1;
    for (let i = 0; i < 20; i++) e = pasZoom(e, -1);
    expect(e).toBe(0.2);
    expect(pourcentage(e)).toBe('20 %');
    expect(pasZoom(0.7305, 1)).toBe(0.851);
    for (let i = 0; i < 20; i++) e = pasZoom(e, 1);
    expect(e).toBe(2);
  });
});
