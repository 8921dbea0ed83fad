import { describe, expect, it } from 'vitest';
import { PAYS, STRUCTURE_DEFAUT, paysParCode } from '../../donnees/identite';
import { avecPays, avecVisuel } from './parametres';

describe('settings rules', () => {
  it('a country choice replaces a hand-written mention and sets the currency label', () => {
    const gabon = avecPays({ ...STRUCTURE_DEFAUT }, paysParCode('GA'));
    expect(gabon.mentionsDroite).toBe('Gabon\nDevise : FCFA (XAF)');
    const main = { ...gabon, mentionsDroite: 'Libreville — mention écrite à la main' };
    const senegal = avecPays(main, paysParCode('SN'));
    expect([senegal.paysCode, senegal.devise, senegal.mentionsDroite]).toEqual([
      'SN',
      'FCFA',
      'Sénégal\nDevise : FCFA (XOF)',
    ]);
    expect(avecPays(main, paysParCode('CD')).devise).toBe('CDF');
    expect(PAYS.every((p) => avecPays(main, p).mentionsDroite.startsWith(`${p.nom}\n`))).toBe(true);
  });

  it('an imported picture is shown at once', () => {
    const s = avecVisuel({ ...STRUCTURE_DEFAUT }, 'cachetDataUrl', 'data:image/png;base64,AA==');
    expect([s.cachetDataUrl, s.apposerCachet, s.apposerSignature, s.afficherLogo]).toEqual([
      'data:image/png;base64,AA==',
      true,
      false,
      false,
    ]);
  });
});
