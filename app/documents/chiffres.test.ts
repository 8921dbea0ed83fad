import { describe, expect, it } from 'vitest';
import { colonnesChiffrees, estChiffre } from './chiffres';
import { largeursColonnes } from './pdfDefinition';

describe('figures in documents', () => {
  it.each([
    ['2 000 000 000 FCFA', true],
    ['2\u00A0000\u00A0000\u00A0000\u00A0CDF', true],
    ['-45 000 FCFA', true],
    ['1 234,56', true],
    ['12,5 %', true],
    ['148 200 km', true],
    ['7', true],
    ['VTE-2026-1040', false],
    ['20/11/2026', false],
    ['Total : 12 FCFA', false],
    ['TOTAL (3)', false],
  ])('%j is a figure: %s', (texte, attendu) => {
    expect(estChiffre(texte)).toBe(attendu);
  });
  it('a column of amounts is a column of figures; counts of a few digits and texts are not', () => {
    const doc = {
      entetes: ['Réf.', 'Repère', 'Client', 'Montant'],
      lignes: [
        ['VTE-1', '1', 'Ngoma', '2 000 000 000 FCFA'],
        ['VTE-2', '2', 'Okemba', ''],
      ],
      ligneTotaux: ['TOTAL (2)', '', '', '2 000 000 000 FCFA'],
    };
    expect(colonnesChiffrees(doc)).toEqual([false, false, false, true]);
    // In the PDF: the amounts take their width, the texts share the rest.
    expect(largeursColonnes(doc)).toEqual(['*', '*', '*', 'auto']);
    expect(largeursColonnes({ entetes: ['A'], lignes: [['12 500 FCFA']] })).toEqual(['*']);
  });
});
