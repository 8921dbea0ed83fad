import { describe, expect, it } from 'vitest';
import { calculerDisposition, clavierOuvert } from './disposition';

describe('disposition', () => {
  it.each([
    [390, 844, false, 'telephone'],
    [639, 900, false, 'telephone'],
    [640, 900, false, 'tablette'],
    [800, 1000, false, 'tablette'],
    [1023, 700, false, 'tablette'],
    [1024, 700, false, 'bureau'],
    [1200, 800, false, 'bureau'],
    // A phone held sideways: coarse pointer, low height.
    [844, 390, true, 'telephone'],
    [920, 500, true, 'telephone'],
    [921, 500, true, 'tablette'],
    [900, 501, true, 'tablette'],
    [844, 390, false, 'tablette'],
  ])('%i × %i, pointeur grossier %s → %s', (l, h, grossier, attendu) => {
    expect(calculerDisposition(l, h, grossier)).toBe(attendu);
  });

  it("clavier à l'écran : seulement sous 640 px, par le focus ou la hauteur visible", () => {
    expect(clavierOuvert(390, true, 844, 844)).toBe(true);
    expect(clavierOuvert(390, false, 600, 844)).toBe(true);
    expect(clavierOuvert(390, false, 700, 844)).toBe(false);
    expect(clavierOuvert(800, true, 300, 1000)).toBe(false);
  });
});
