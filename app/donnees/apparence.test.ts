// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { affichageParDefaut, appliquerAffichage, appliquerTheme, lireAffichage, lireTheme } from './apparence';

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

const racine = () => document.documentElement;

describe('theme', () => {
  it('defaults to light, prefers the general key, then the account key', () => {
    expect(lireTheme()).toBe('clair');
    localStorage.setItem('vestra-theme-c1', 'sombre');
    expect(lireTheme('c1')).toBe('sombre');
    localStorage.setItem('vestra-theme', 'clair');
    expect(lireTheme('c1')).toBe('clair');
    localStorage.setItem('vestra-theme', 'violet');
    expect(lireTheme('c1')).toBe('sombre');
  });

  it('applies to the root element and stores both keys', () => {
    appliquerTheme('sombre', 'c1');
    expect(racine().getAttribute('data-theme')).toBe('sombre');
    expect([localStorage.getItem('vestra-theme'), localStorage.getItem('vestra-theme-c1')]).toEqual([
      'sombre',
      'sombre',
    ]);
  });

  it('survives a storage that throws', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('refusé');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('plein');
    });
    expect(lireTheme('c1')).toBe('clair');
    expect(() => appliquerTheme('sombre')).not.toThrow();
    expect(lireAffichage(undefined, true)).toEqual({ hauteurChampPx: 40, espacementLibellePx: 2 });
  });
});

describe('display preferences', () => {
  const stocker = (cle: string, v: unknown) => localStorage.setItem(cle, JSON.stringify(v));

  it.each([
    ['nothing stored, desktop', null, false, [44, 8]],
    ['nothing stored, phone', null, true, [40, 2]],
    ['height 70 held at 56', { hauteurChampPx: 70, espacementLibellePx: 10 }, false, [56, 10]],
    ['gap 0 takes the default', { hauteurChampPx: 48, espacementLibellePx: 0 }, false, [48, 8]],
    ['text values and too small', { hauteurChampPx: '30', espacementLibellePx: 'x' }, false, [40, 8]],
    ['unreadable JSON', 'pas du json', false, [44, 8]],
  ])('%s', (_n, stocke, telephone, [h, e]) => {
    const cle = telephone ? 'vestra-form-affichage-android' : 'vestra-form-affichage';
    if (typeof stocke === 'string') localStorage.setItem(cle, stocke);
    else if (stocke) stocker(cle, stocke);
    expect(lireAffichage(undefined, telephone)).toEqual({ hauteurChampPx: h, espacementLibellePx: e });
  });

  it('rewrites desktop defaults carried to a phone, unless the user chose them', () => {
    stocker('vestra-form-affichage-android-c1', {
      hauteurChampPx: 44,
      espacementLibellePx: 8,
      personnaliseParUtilisateur: false,
    });
    expect(lireAffichage('c1', true)).toEqual({ hauteurChampPx: 40, espacementLibellePx: 2 });
    for (const cle of ['vestra-form-affichage-android', 'vestra-form-affichage-android-c1']) {
      expect(JSON.parse(localStorage.getItem(cle)!)).toEqual({
        hauteurChampPx: 40,
        espacementLibellePx: 2,
        personnaliseParUtilisateur: false,
        versionSchema: 2,
      });
    }
    stocker('vestra-form-affichage-android', {
      hauteurChampPx: 44,
      espacementLibellePx: 8,
      personnaliseParUtilisateur: true,
    });
    expect(lireAffichage(undefined, true)).toEqual({ hauteurChampPx: 44, espacementLibellePx: 8 });
  });

  it('applies as style variables and stores with the customised flag kept', () => {
    stocker('vestra-form-affichage-c1', {
      hauteurChampPx: 50,
      espacementLibellePx: 4,
      personnaliseParUtilisateur: true,
      versionSchema: 2,
    });
    appliquerAffichage({ hauteurChampPx: 80, espacementLibellePx: 6 }, 'c1', false);
    expect(racine().style.getPropertyValue('--vestra-field-height')).toBe('56px');
    expect(racine().style.getPropertyValue('--vestra-label-gap')).toBe('6px');
    expect(JSON.parse(localStorage.getItem('vestra-form-affichage')!)).toEqual({
      hauteurChampPx: 56,
      espacementLibellePx: 6,
      personnaliseParUtilisateur: true,
      versionSchema: 2,
    });
    expect(lireAffichage('c1', false)).toEqual({ hauteurChampPx: 56, espacementLibellePx: 6 });
  });

  it('values the user chose on a phone survive the next start, a reset gives the mode back its defaults', () => {
    appliquerAffichage({ hauteurChampPx: 44, espacementLibellePx: 8 }, 'c1', true, true);
    expect(lireAffichage('c1', true)).toEqual({ hauteurChampPx: 44, espacementLibellePx: 8 });
    appliquerAffichage(affichageParDefaut(true), 'c1', true, false);
    expect(lireAffichage('c1', true)).toEqual({ hauteurChampPx: 40, espacementLibellePx: 2 });
    expect(affichageParDefaut(false)).toEqual({ hauteurChampPx: 44, espacementLibellePx: 8 });
  });
});
