// Values a record from outside may hold in a stored field: every formatting, label and
// list function of the screens answers text for them instead of throwing.
import { describe, expect, it } from 'vitest';
import { signature } from '../donnees/cacheTables';
import { MODULES, evaluerIndicateurs } from '../donnees/catalogue';
import {
  afficherSaisieNumerique,
  chiffresSignificatifs,
  formaterMontant,
  formaterMontantAffiche,
  formaterValeur,
  lireNombreTexte,
  texteSur,
  validerDate,
} from '../donnees/format';
import { libelleResume, presentationChamp } from '../donnees/libelles';
import type { Fiche } from '../donnees/types';
import { texteCelluleListe } from './largeursListe';
import {
  colonnesListeTelephone,
  couleurStatut,
  filtrerFiches,
  indicateursAffiches,
  libelleEnregistrement,
  preparerFiches,
  statutCourt,
  totauxTelephone,
  trierFiches,
} from './liste';

const cyclique: Record<string, unknown> = {};
cyclique.moi = cyclique;

const ETRANGES: [string, unknown][] = [
  ['an object whose toString is a number', { toString: 1 }],
  [
    'an object whose valueOf throws',
    {
      valueOf: () => {
        throw new Error('x');
      },
      toString: null,
    },
  ],
  ['an object without prototype', Object.create(null) as unknown],
  ['an array', ['a', { toString: 1 }]],
  ['a cyclic object', cyclique],
  ['a symbol', Symbol('s')],
  ['a bigint', 12n],
  ['NaN', NaN],
  ['Infinity', Infinity],
  ['a function', () => 1],
];

describe.each(ETRANGES)('a stored value that is %s', (_nom, valeur) => {
  const fiche = (cle: string): Fiche => ({ id: 'x1', [cle]: valeur, statut: valeur, modifie_le: valeur as string });

  it('formats as text in every field of every module', () => {
    for (const m of MODULES) {
      for (const c of m.champs) {
        expect(typeof formaterValeur(c, valeur)).toBe('string');
        expect(typeof texteCelluleListe(m, c.cle, valeur, 'FCFA')).toBe('string');
        expect(typeof presentationChamp({ ...c, options: [valeur as string] }).label).toBe('string');
        expect(typeof libelleResume(c)).toBe('string');
      }
    }
    for (const f of [texteSur, formaterMontant, formaterMontantAffiche]) expect(typeof f(valeur)).toBe('string');
    expect(typeof afficherSaisieNumerique(valeur, 'decimal', false)).toBe('string');
    expect(typeof afficherSaisieNumerique(valeur, 'entier', true)).toBe('string');
    expect(typeof lireNombreTexte(valeur)).toBe('number');
    expect(typeof chiffresSignificatifs(valeur as string)).toBe('number');
    expect(validerDate(valeur as string).valide).toBe(false);
  });

  it('lists, sorts, searches, totals and names the record', () => {
    for (const m of MODULES) {
      const fiches = [...m.champs.map((c) => fiche(c.cle)), { id: 'x2', statut: 'Actif' } as Fiche];
      const prets = preparerFiches(fiches, false);
      expect(prets).toHaveLength(fiches.length);
      for (const c of m.champs) {
        expect(trierFiches(prets, m, c.cle, 'asc')).toHaveLength(fiches.length);
        expect(trierFiches(prets, m, c.cle, 'desc')).toHaveLength(fiches.length);
      }
      expect(filtrerFiches(prets, 'toString').length).toBeGreaterThanOrEqual(0);
      expect(filtrerFiches(prets, '', 'Actif').length).toBeGreaterThanOrEqual(1);
      expect(indicateursAffiches(m, prets).length).toBe(m.indicateurs.length);
      expect(evaluerIndicateurs(m, prets).length).toBe(m.indicateurs.length);
      const colonnes = colonnesListeTelephone(m);
      expect(totauxTelephone(prets, colonnes)).not.toBeUndefined();
      for (const f of prets) expect(typeof libelleEnregistrement(f)).toBe('string');
      expect(typeof signature(prets)).toBe('string');
    }
    expect(typeof statutCourt(valeur)).toBe('string');
    expect(() => couleurStatut(valeur)).not.toThrow();
  });
});

describe('texteSur', () => {
  it.each([
    [undefined, ''],
    [null, ''],
    ['Awa', 'Awa'],
    [12.5, '12.5'],
    [false, 'false'],
    [{ toString: 1 }, '{"toString":1}'],
    [['a', 2], '["a",2]'],
    [cyclique, ''],
  ])('%j → %j', (v, attendu) => expect(texteSur(v)).toBe(attendu));
});
