// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import {
  CLE_ORIENTATION,
  lireMemoireOrientation,
  memoriserOrientation,
  orientationMemorisee,
  reinitialiserOrientations,
} from './orientation';

beforeEach(() => localStorage.clear());

describe('orientation memory', () => {
  it.each([
    ['nothing stored', null],
    ['unreadable text', 'pas du json'],
    ['invalid members', JSON.stringify({ liste: 'oblique', fiche: 3 })],
  ])('gives the defaults with %s', (_cas, brut) => {
    if (brut !== null) localStorage.setItem(CLE_ORIENTATION, brut);
    expect(lireMemoireOrientation()).toEqual({
      fiche: 'portrait',
      liste: 'landscape',
      vierge: 'landscape',
      contrat: 'portrait',
      derniere: 'portrait',
    });
  });

  it('remembers a choice per kind and the last choice, until reset', () => {
    memoriserOrientation('liste', 'portrait');
    memoriserOrientation('fiche', 'landscape');
    expect(JSON.parse(localStorage.getItem(CLE_ORIENTATION)!)).toEqual({
      fiche: 'landscape',
      liste: 'portrait',
      vierge: 'landscape',
      contrat: 'portrait',
      derniere: 'landscape',
    });
    expect(orientationMemorisee('liste')).toBe('portrait');
    reinitialiserOrientations();
    expect(localStorage.getItem(CLE_ORIENTATION)).toBeNull();
    expect(orientationMemorisee('liste')).toBe('landscape');
  });
});
