// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import {
  CLE_ALIGNEMENT,
  alignementCellule,
  alignementParDefaut,
  compterSurcharges,
  definirDensite,
  fusionnerCellule,
  fusionnerColonne,
  lirePreferencesAlignement,
  nettoyerPreferences,
  reinitialiserAlignement,
} from './alignement';

beforeEach(() => localStorage.clear());

describe('alignementParDefaut', () => {
  it.each([
    ['montant_total', 'calcule', 'right'],
    ['reste_a_payer', 'calcule', 'right'],
    ['valeur_stock', 'calcule', 'right'],
    ['quantite', 'entier', 'right'],
    ['prix_unitaire', 'montant', 'right'],
    ['frais_dossier', 'texte', 'right'],
    ['libelle_calcul', 'calcule', 'left'],
    ['date_vente', 'date', 'center'],
    ['statut', 'statut', 'center'],
    ['numero', 'texte', 'center'],
    ['reference_article', 'texte', 'center'],
    ['code_client', 'texte', 'center'],
    ['id', 'texte', 'center'],
    ['id_local', 'texte', 'center'],
    ['idee', 'texte', 'left'],
    ['etat_piece', 'select', 'center'],
    ['date_limite', 'texte', 'center'],
    ['client_nom', 'texte', 'left'],
    ['observations', 'textarea', 'left'],
    ['nombre_jours', 'texte', 'left'],
  ])('%s (%s) → %s', (cle, type, attendu) => {
    expect(alignementParDefaut(cle, type)).toBe(attendu);
  });
});

describe('stored preferences', () => {
  it('cleans what it reads: bad values and empty overrides are dropped, a bad density becomes normal', () => {
    localStorage.setItem(
      CLE_ALIGNEMENT,
      JSON.stringify({
        module1: {
          densiteGlobale: 'serre',
          colonnes: { client_nom: { h: 'justify' }, statut: { h: 'right', v: 'haut', pad: 'confort' }, vide: {} },
          cellules: { 'a::numero': { v: 'bottom', extra: 1 }, 'b::numero': 'left', 'c::numero': { h: 'center' } },
        },
      }),
    );
    expect(lirePreferencesAlignement('module1')).toEqual({
      densiteGlobale: 'normal',
      colonnes: { statut: { h: 'right', pad: 'confort' } },
      cellules: { 'a::numero': { v: 'bottom' }, 'c::numero': { h: 'center' } },
    });
  });

  it.each([
    ['no entry', null],
    ['unreadable JSON', '{pas du json'],
    ['an array', '[1,2]'],
  ])('gives empty preferences for %s', (_cas, brut) => {
    if (brut !== null) localStorage.setItem(CLE_ALIGNEMENT, brut);
    expect(lirePreferencesAlignement('module2')).toEqual({ densiteGlobale: 'normal', colonnes: {}, cellules: {} });
  });

  it('merges overrides, stores each update at once and counts them', () => {
    fusionnerColonne('module1', 'client_nom', { h: 'right' });
    fusionnerColonne('module1', 'client_nom', { v: 'top' });
    fusionnerCellule('module1', 'x1', 'numero', { pad: 'compact' });
    const prefs = definirDensite('module1', 'confort');
    expect(prefs.colonnes.client_nom).toEqual({ h: 'right', v: 'top' });
    expect(JSON.parse(localStorage.getItem(CLE_ALIGNEMENT)!).module1).toEqual(prefs);
    expect(compterSurcharges(prefs)).toBe(3);
    // Other modules are untouched.
    fusionnerColonne('module2', 'ville', { h: 'center' });
    expect(lirePreferencesAlignement('module1')).toEqual(prefs);
    expect(compterSurcharges(reinitialiserAlignement('module1'))).toBe(0);
    expect(lirePreferencesAlignement('module2').colonnes.ville).toEqual({ h: 'center' });
  });

  it('resolves a cell from its own override, then its column, then the defaults', () => {
    fusionnerColonne('module1', 'montant_total', { h: 'center', v: 'bottom' });
    const prefs = fusionnerCellule('module1', 'r1', 'montant_total', { h: 'left' });
    expect(alignementCellule(prefs, 'r1', 'montant_total', 'calcule')).toEqual({
      h: 'left',
      v: 'bottom',
      pad: 'normal',
    });
    expect(alignementCellule(prefs, 'r2', 'montant_total', 'calcule')).toEqual({
      h: 'center',
      v: 'bottom',
      pad: 'normal',
    });
    expect(alignementCellule(prefs, 'r2', 'quantite', 'entier')).toEqual({ h: 'right', v: 'middle', pad: 'normal' });
    expect(
      alignementCellule(nettoyerPreferences({ densiteGlobale: 'compact' }), '__header__', 'client_nom', 'texte'),
    ).toEqual({ h: 'left', v: 'middle', pad: 'compact' });
  });

  it('ignores storage failures', () => {
    const proto = Object.getPrototypeOf(localStorage) as Storage;
    const origine = proto.setItem;
    proto.setItem = () => {
      throw new Error('quota');
    };
    try {
      expect(definirDensite('module1', 'compact').densiteGlobale).toBe('compact');
    } finally {
      proto.setItem = origine;
    }
    expect(lirePreferencesAlignement('module1').densiteGlobale).toBe('normal');
  });
});
