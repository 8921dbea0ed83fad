import { describe, expect, it } from 'vitest';
import {
  CLE_ANCRE_RAPPEL,
  CLE_DERNIERE_VERIFICATION,
  DELAI_RAPPEL_MS,
  derniereVerification,
  rappelMiseAJourDu,
  type StockageRappel,
} from './rappel';

const JOUR = 86_400_000;
const T0 = Date.UTC(2026, 11, 2, 9, 0, 0);

function memoire(initial: Record<string, string> = {}): StockageRappel & { valeurs: Record<string, string> } {
  const valeurs = { ...initial };
  return {
    valeurs,
    lire: (c) => valeurs[c] ?? null,
    ecrire: (c, v) => {
      valeurs[c] = v;
    },
  };
}

describe('rappelMiseAJourDu', () => {
  it('is not due at the very first start, which sets the anchor', () => {
    const s = memoire();
    expect(rappelMiseAJourDu(T0, s)).toBe(false);
    expect(s.valeurs[CLE_ANCRE_RAPPEL]).toBe(String(T0));
  });

  it('becomes due 30 days after the first start when no check was made', () => {
    const s = memoire();
    rappelMiseAJourDu(T0, s);
    expect(rappelMiseAJourDu(T0 + 29 * JOUR, s)).toBe(false);
    expect(rappelMiseAJourDu(T0 + DELAI_RAPPEL_MS, s)).toBe(false);
    expect(rappelMiseAJourDu(T0 + 30 * JOUR + 1, s)).toBe(true);
    expect(s.valeurs[CLE_ANCRE_RAPPEL]).toBe(String(T0));
  });

  it('counts from the last check when there was one', () => {
    const s = memoire({ [CLE_ANCRE_RAPPEL]: String(T0), [CLE_DERNIERE_VERIFICATION]: String(T0 + 20 * JOUR) });
    expect(rappelMiseAJourDu(T0 + 31 * JOUR, s)).toBe(false);
    expect(rappelMiseAJourDu(T0 + 50 * JOUR + 1, s)).toBe(true);
    expect(derniereVerification(s)).toBe(T0 + 20 * JOUR);
  });

  it('ignores a last check that is not a positive number', () => {
    const s = memoire({ [CLE_DERNIERE_VERIFICATION]: 'abc', [CLE_ANCRE_RAPPEL]: String(T0) });
    expect(rappelMiseAJourDu(T0 + 31 * JOUR, s)).toBe(true);
    expect(rappelMiseAJourDu(T0 + 31 * JOUR, memoire({ [CLE_ANCRE_RAPPEL]: '-5' }))).toBe(false);
  });

  it('is not due when the storage fails', () => {
    const panne: StockageRappel = {
      lire: () => {
        throw new Error('quota');
      },
      ecrire: () => {
        throw new Error('quota');
      },
    };
    expect(rappelMiseAJourDu(T0, panne)).toBe(false);
    expect(rappelMiseAJourDu(T0, { lire: () => null, ecrire: panne.ecrire })).toBe(false);
    expect(derniereVerification(panne)).toBeNull();
  });
});
