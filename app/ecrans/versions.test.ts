import { describe, expect, it } from 'vitest';
import {
  CLE_DERNIERE_VERSION,
  CLE_VERSION_ACCUEIL,
  detecterApresMaj,
  fermerCarteMaj,
  type StockageVersions,
} from './versions';

function memoire(initial: Record<string, string> = {}): StockageVersions & { donnees: Map<string, string> } {
  const donnees = new Map(Object.entries(initial));
  return {
    donnees,
    lire: (c) => donnees.get(c) ?? null,
    ecrire: (c, v) => {
      donnees.set(c, v);
    },
    retirer: (c) => {
      donnees.delete(c);
    },
  };
}

describe('carte après mise à jour', () => {
  it('ne montre rien au premier démarrage et mémorise la version', () => {
    const s = memoire();
    expect(detecterApresMaj('2.2.0', s)).toBeNull();
    expect(s.donnees.get(CLE_DERNIERE_VERSION)).toBe('2.2.0');
  });

  it("de 2.1.0 à 2.2.0 la carte revient à chaque démarrage jusqu'à sa fermeture", () => {
    const s = memoire({ [CLE_DERNIERE_VERSION]: '2.1.0' });
    expect(detecterApresMaj('2.2.0', s)).toBe('2.2.0');
    expect(detecterApresMaj('2.2.0', s)).toBe('2.2.0');
    fermerCarteMaj('2.2.0', s);
    expect(s.donnees.has(CLE_VERSION_ACCUEIL)).toBe(false);
    expect(detecterApresMaj('2.2.0', s)).toBeNull();
  });

  it('ne montre rien pour une version plus ancienne ou identique', () => {
    expect(detecterApresMaj('2.1.0', memoire({ [CLE_DERNIERE_VERSION]: '2.2.0' }))).toBeNull();
    expect(detecterApresMaj('2.2.0', memoire({ [CLE_DERNIERE_VERSION]: '2.2.0' }))).toBeNull();
    expect(detecterApresMaj('2.2.0', memoire({ [CLE_DERNIERE_VERSION]: 'v2.2' }))).toBeNull();
  });

  it('une panne du stockage ne montre aucune carte', () => {
    const panne: StockageVersions = {
      lire: (c) => (c === CLE_DERNIERE_VERSION ? '2.0.0' : null),
      ecrire: () => {
        throw new Error('plein');
      },
      retirer: () => {},
    };
    expect(detecterApresMaj('2.2.0', panne)).toBeNull();
    expect(() => fermerCarteMaj('2.2.0', panne)).not.toThrow();
  });
});
