import { describe, expect, it } from 'vitest';
import { nombreEnLettres, nomDevise, sommeEnLettres } from './lettres';

describe('nombreEnLettres', () => {
  it.each([
    [0, 'zéro'],
    [1, 'un'],
    [16, 'seize'],
    [17, 'dix-sept'],
    [21, 'vingt et un'],
    [61, 'soixante et un'],
    [70, 'soixante-dix'],
    [71, 'soixante et onze'],
    [72, 'soixante-douze'],
    [80, 'quatre-vingts'],
    [81, 'quatre-vingt-un'],
    [90, 'quatre-vingt-dix'],
    [91, 'quatre-vingt-onze'],
    [99, 'quatre-vingt-dix-neuf'],
    [100, 'cent'],
    [101, 'cent un'],
    [180, 'cent quatre-vingts'],
    [200, 'deux cents'],
    [201, 'deux cent un'],
    [1000, 'mille'],
    [1001, 'mille un'],
    [2000, 'deux mille'],
    [80000, 'quatre-vingt mille'],
    [180000, 'cent quatre-vingt mille'],
    [200000, 'deux cent mille'],
    [225000, 'deux cent vingt-cinq mille'],
    [1000000, 'un million'],
    [2000000, 'deux millions'],
    [200000000, 'deux cents millions'],
    [180000000, 'cent quatre-vingts millions'],
    [1000000000, 'un milliard'],
    [2000000001, 'deux milliards un'],
    [
      999999999999,
      'neuf cent quatre-vingt-dix-neuf milliards neuf cent quatre-vingt-dix-neuf millions neuf cent quatre-vingt-dix-neuf mille neuf cent quatre-vingt-dix-neuf',
    ],
    [1234567, 'un million deux cent trente-quatre mille cinq cent soixante-sept'],
    [-5, 'moins cinq'],
    [-1001, 'moins mille un'],
    [12.99, 'douze'],
    [-0.5, 'zéro'],
    [Number.NaN, 'zéro'],
  ])('%s → %s', (n, attendu) => {
    expect(nombreEnLettres(n)).toBe(attendu);
  });

  it('keeps writing out amounts of a thousand milliards and more', () => {
    expect(nombreEnLettres(2e12)).toBe('deux mille milliards');
  });
});

describe('nomDevise', () => {
  it.each([
    ['FCFA', true, 'francs CFA'],
    ['FCFA', false, 'franc CFA'],
    ['', true, 'francs CFA'],
    [undefined, false, 'franc CFA'],
    [' cdf ', true, 'francs congolais'],
    ['CDF', false, 'franc congolais'],
    ['EUR', true, 'euros'],
    ['€', false, 'euro'],
    ['usd', true, 'dollars américains'],
    ['$', false, 'dollar américain'],
    ['XOF', true, 'francs CFA'],
  ])('%s (pluriel %s) → %s', (devise, pluriel, attendu) => {
    expect(nomDevise(devise, pluriel)).toBe(attendu);
  });
});

describe('sommeEnLettres', () => {
  it.each([
    [225000, 'FCFA', 'Deux cent vingt-cinq mille francs CFA'],
    [225000, 'CDF', 'Deux cent vingt-cinq mille francs congolais'],
    [1, 'FCFA', 'Un franc CFA'],
    [0, 'FCFA', 'Zéro franc CFA'],
    [0.4, 'FCFA', 'Zéro franc CFA'],
    [1.5, 'EUR', 'Deux euros'],
    [2, 'USD', 'Deux dollars américains'],
    [-1, 'FCFA', 'Moins un franc CFA'],
    [-3000, 'FCFA', 'Moins trois mille francs CFA'],
    [5000, '', 'Cinq mille francs CFA'],
  ])('%s %s → %s', (montant, devise, attendu) => {
    expect(sommeEnLettres(montant, devise)).toBe(attendu);
  });
});
